#pragma once

// OpenGL 4.5 core with its functions declared; the GL dispatch library
// exports every core entry point, so nothing is looked up at run time.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <GL/glcorearb.h>
