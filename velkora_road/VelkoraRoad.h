// Map folder reader and object model.
#pragma once

#include "VelkoraColumns.h"
#include "VelkoraDiagnostic.h"
#include "VelkoraFileData.h"
#include "VelkoraFileRead.h"
#include "VelkoraKinds.h"
#include "VelkoraNumber.h"
#include "VelkoraObj.h"
#include "VelkoraReadFolder.h"
#include "VelkoraText.h"
