#pragma once
// Modal wait dialog that runs one task on a worker thread.
#include "WaitEvent.h"
#include "CDlgWait.h"
#include "CDlgWaitMngr.h"
