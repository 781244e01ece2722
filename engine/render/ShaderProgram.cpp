/*
 * Turns a pair of GLSL bodies into a linked program: each body gets its dialect's header and is
 * compiled, then the two are linked. Build drops the previous program first and stores the new one
 * only after a successful link, so after a failure Valid is false and Locate gives -1. Errors go
 * to the log under the program's name. Building, releasing and destroying a built program need the
 * GL context current.
 */
#include "engine/render/ShaderProgram.h"

#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

std::string InfoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating zero, so 1 means an empty log.
    if (length <= 1) return {};
    std::vector<char> text(static_cast<std::size_t>(length));
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    return std::string(text.data());
}

GLuint Compile(GLenum stage, const std::string& source, std::string_view programName) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    // With no length given, GL reads up to the terminating zero, which c_str guarantees.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        Log::Error("render", std::string("Shader ") + std::string(programName) +
                                 (stage == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                                 " does not compile: " + InfoLog(shader, false));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

ShaderProgram::~ShaderProgram() { Release(); }

void ShaderProgram::Release() {
    if (program != 0) glDeleteProgram(program);
    program = 0;
}

std::string ShaderProgram::WithHeader(std::string_view body, ShaderDialect dialect) {
    std::string source = dialect == ShaderDialect::Desktop330
                             ? "#version 330 core\n"
                             : "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                               "precision highp sampler2D;\nprecision highp sampler2DShadow;\n";
    source += body;
    return source;
}

bool ShaderProgram::Build(std::string_view programName, std::string_view vertexBody, std::string_view fragmentBody,
                          ShaderDialect dialect) {
    Release();
    name = programName;
    // Both stages are compiled before either is tested, so one run logs the errors of both.
    const GLuint vertex = Compile(GL_VERTEX_SHADER, WithHeader(vertexBody, dialect), programName);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, WithHeader(fragmentBody, dialect), programName);
    if (vertex == 0 || fragment == 0) {
        if (vertex != 0) glDeleteShader(vertex);
        if (fragment != 0) glDeleteShader(fragment);
        return false;
    }
    const GLuint linked = glCreateProgram();
    glAttachShader(linked, vertex);
    glAttachShader(linked, fragment);
    glLinkProgram(linked);
    // Deleting a shader that is still attached only marks it, so it is detached first.
    glDetachShader(linked, vertex);
    glDetachShader(linked, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(linked, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        Log::Error("render", "Shader " + name + " does not link: " + InfoLog(linked, true));
        glDeleteProgram(linked);
        return false;
    }
    program = linked;
    return true;
}

GLint ShaderProgram::Locate(const char* uniformName) const {
    if (program == 0) return -1;
    const GLint location = glGetUniformLocation(program, uniformName);
    if (location < 0) Log::Warning("render", "Shader " + name + " has no uniform " + uniformName);
    return location;
}

}  // namespace engine
