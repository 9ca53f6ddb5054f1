#pragma once
// Viewer manager: configuration, application object, map document and view items, loading.

#include "AppConfig.h"
#include "VelkoraFollowUp.h"
#include "VelkoraLoad.h"
#include "VistaDocItemVKV.h"
#include "VistaVKV.h"
#include "VistaViewItemVKV.h"

#include <VelkoraBlocks.h>
#include <VelkoraBuild.h>
#include <VelkoraKindTable.h>
