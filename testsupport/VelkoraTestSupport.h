#pragma once

// Test helpers: the GL call recorder, the headless EGL context and the test application.
#include "GLRecorder.h"
#include "HeadlessGL.h"
#include "TestGui.h"
