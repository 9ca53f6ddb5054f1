#pragma once
// Dialog controls: colour button, colour picker combo, group box, numeric and
// character-limited edits, and the resizable dialog and form bases with anchored children.
#include "CComboColorPicker.h"
#include "CGroupBox.h"
#include "ColorButton.h"
#include "DlgResize.h"
#include "FormResize.h"
#include "LimitEdit.h"
#include "NumericEdit.h"
#include "PanelAnchor.h"
