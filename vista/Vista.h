#pragma once
// View application framework: application, document items, view items, plug-in commands.

#include "Lumen.h"
#include "Easel.h"
#include "VistaCommand.h"
#include "VistaApp.h"
#include "VistaDocItem.h"
#include "VistaViewItem.h"
