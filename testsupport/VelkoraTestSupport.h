#pragma once

// Test helpers: the GL call recorder, the headless EGL context, the picture comparison and the
// test application.
#include "GLRecorder.h"
#include "HeadlessGL.h"
#include "ImageCompare.h"
#include "TestGui.h"
