#pragma once

#include <GL/gl.h>

// The OpenGL entry points the drawing context uses. Every OpenGL call of the library goes
// through the table in use: the real GL by default; tests install a recording table.
struct BrushworkGL
{
    void (*Begin)(GLenum mode);
    void (*End)();
    void (*Vertex2d)(GLdouble x, GLdouble y);
    void (*Vertex3d)(GLdouble x, GLdouble y, GLdouble z);
    void (*Normal3d)(GLdouble x, GLdouble y, GLdouble z);
    void (*Color4d)(GLdouble r, GLdouble g, GLdouble b, GLdouble a);
    void (*Color4f)(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
    void (*Color4ub)(GLubyte r, GLubyte g, GLubyte b, GLubyte a);
    void (*TexCoord2d)(GLdouble s, GLdouble t);
    void (*PointSize)(GLfloat size);
    void (*LineWidth)(GLfloat width);
    void (*PolygonMode)(GLenum face, GLenum mode);
    void (*MatrixMode)(GLenum mode);
    void (*PushMatrix)();
    void (*PopMatrix)();
    void (*LoadIdentity)();
    GLuint (*GenLists)(GLsizei range);
    void (*DeleteLists)(GLuint list, GLsizei range);
    void (*NewList)(GLuint list, GLenum mode);
    void (*EndList)();
    void (*CallList)(GLuint list);
    void (*RasterPos3d)(GLdouble x, GLdouble y, GLdouble z);
    void (*Bitmap)(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove, GLfloat ymove,
                   const GLubyte* bitmap);
    void (*PixelStorei)(GLenum pname, GLint param);
    void (*PushClientAttrib)(GLbitfield mask);
    void (*PopClientAttrib)();
    void (*Enable)(GLenum cap);
    void (*Disable)(GLenum cap);
    void (*EnableClientState)(GLenum array);
    void (*DisableClientState)(GLenum array);
    void (*GenTextures)(GLsizei n, GLuint* textures);
    void (*DeleteTextures)(GLsizei n, const GLuint* textures);
    void (*BindTexture)(GLenum target, GLuint texture);
    void (*TexParameteri)(GLenum target, GLenum pname, GLint param);
    void (*TexImage2D)(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                       GLint border, GLenum format, GLenum type, const void* pixels);
    void (*VertexPointer)(GLint size, GLenum type, GLsizei stride, const void* pointer);
    void (*TexCoordPointer)(GLint size, GLenum type, GLsizei stride, const void* pointer);
    void (*DrawArrays)(GLenum mode, GLint first, GLsizei count);
    void (*GetIntegerv)(GLenum pname, GLint* data);

    // The table of the real GL.
    static const BrushworkGL& Real();
    // The table in use on the calling thread.
    static const BrushworkGL& Current() { return *s_current; }
    // Puts table in use on the calling thread (null: the real GL) and returns the one it
    // replaces there; other threads keep theirs. Install before drawing, from the drawing thread.
    static const BrushworkGL* Install(const BrushworkGL* table);

private:
    __attribute__((tls_model("initial-exec"))) static thread_local const BrushworkGL* s_current;
};
