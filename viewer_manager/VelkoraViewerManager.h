#pragma once
// Viewer manager: configuration, application object, map document and view items, loading.

#include "AppConfig.h"
#include "VelkoraBlocks.h"
#include "VelkoraFollowUp.h"
#include "VelkoraKindTable.h"
#include "VelkoraLoad.h"
#include "VelkoraRender.h"
#include "VistaDocItemVKV.h"
#include "VistaVKV.h"
#include "VistaViewItemVKV.h"
