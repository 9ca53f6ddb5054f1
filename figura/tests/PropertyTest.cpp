#include "Figura.h"
