/*
 * Holds the table of real OpenGL functions and, for each thread, a pointer to the table in use,
 * which Install swaps and Current follows.
 */
#include "BrushworkGL.h"

namespace {

// Filled by position, so the order must match the struct's fields: two swapped entries of the same
// signature, such as Enable and Disable, would still compile.
const BrushworkGL g_real = {
    &glBegin,
    &glEnd,
    &glVertex2d,
    &glVertex3d,
    &glNormal3d,
    &glColor4d,
    &glColor4f,
    &glColor4ub,
    &glTexCoord2d,
    &glPointSize,
    &glLineWidth,
    &glPolygonMode,
    &glMatrixMode,
    &glPushMatrix,
    &glPopMatrix,
    &glLoadIdentity,
    &glGenLists,
    &glDeleteLists,
    &glNewList,
    &glEndList,
    &glCallList,
    &glRasterPos3d,
    &glBitmap,
    &glPixelStorei,
    &glPushClientAttrib,
    &glPopClientAttrib,
    &glEnable,
    &glDisable,
    &glEnableClientState,
    &glDisableClientState,
    &glGenTextures,
    &glDeleteTextures,
    &glBindTexture,
    &glTexParameteri,
    &glTexImage2D,
    &glVertexPointer,
    &glTexCoordPointer,
    &glDrawArrays,
    &glGetIntegerv,
};

} // namespace

thread_local const BrushworkGL* BrushworkGL::s_current = &g_real;

const BrushworkGL& BrushworkGL::Real() { return g_real; }

const BrushworkGL* BrushworkGL::Install(const BrushworkGL* table)
{
    const BrushworkGL* previous = s_current;
    s_current = table ? table : &g_real;
    // Handing this pointer back to Install undoes the swap.
    return previous;
}
