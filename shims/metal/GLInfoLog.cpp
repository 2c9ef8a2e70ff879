/*
 * Reads a shader's or program's log through one helper that takes the matching pair of GL query
 * functions.
 */
#include "metal/GLInfoLog.h"

namespace mtl {

namespace {

using GetObjectValue = void (*)(GLuint, GLenum, GLint*);
using GetObjectLog = void (*)(GLuint, GLsizei, GLsizei*, GLchar*);

std::string infoLog(GLuint object, GetObjectValue value, GetObjectLog read)
{
    GLint length = 0;
    value(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) {
        return {};
    }
    std::string log(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    read(object, length, &written, log.data());
    // GL_INFO_LOG_LENGTH counts the closing NUL and written does not: a log of 10 characters has
    // length 11 and is cut to 10 here.
    log.resize(static_cast<size_t>(written > 0 ? written : 0));
    return log;
}

} // namespace

std::string shaderInfoLog(GLuint shader)
{
    return infoLog(shader, glGetShaderiv, glGetShaderInfoLog);
}

std::string programInfoLog(GLuint program)
{
    return infoLog(program, glGetProgramiv, glGetProgramInfoLog);
}

} // namespace mtl
