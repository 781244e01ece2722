#pragma once
// A linked GLSL program built from sources written once for both targets: the header that is put in front
// makes them GLSL 3.30 core on the desktop or GLSL ES 3.00 on phones, so the sources use nothing else.

#include <string>
#include <string_view>

#include <epoxy/gl.h>

namespace engine {

enum class ShaderDialect {
    Desktop330,  ///< "#version 330 core"
    Es300,       ///< "#version 300 es" with explicit precision
};

class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    /// Compiles and links; logs the compiler's message with the program's name and returns false on failure.
    /// Needs a current GL context.
    bool Build(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody,
               ShaderDialect dialect = ShaderDialect::Desktop330);
    void Release();

    bool Valid() const { return program != 0; }
    GLuint Id() const { return program; }
    void Use() const { glUseProgram(program); }
    /// The uniform's location, looked up by name; call it once after Build and keep the result (each pass holds a
    /// struct of its program's locations), never per frame. A name the linked program lacks (a typo, or a
    /// uniform the compiler removed as unused) is logged and gives -1, which glUniform* ignores.
    GLint Locate(const char* uniformName) const;

    /// The full source of one stage as it is compiled.
    static std::string WithHeader(std::string_view body, ShaderDialect dialect);

private:
    GLuint program = 0;
    std::string name;
};

}  // namespace engine
