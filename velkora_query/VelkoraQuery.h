// Questions asked of a read map: references, records, search and the map checker.
#pragma once

#include "VelkoraCheck.h"
#include "VelkoraRecord.h"
#include "VelkoraRefGraph.h"
