#pragma once
// Dialog controls: colour button, colour picker combo, resizable dialog base.
#include "ColorButton.h"
#include "CComboColorPicker.h"
#include "DlgResize.h"
