#pragma once
// Private to the renderer: a vertex array over one buffer that is refilled as often as needed (smoke puffs,
// skid marks, flares) and grows to the largest fill it has seen, so a steady frame allocates nothing.

#include <cstddef>

#include <epoxy/gl.h>

namespace engine {

struct StreamBuffer {
    GLuint vao = 0;
    GLuint vbo = 0;
    std::size_t capacity = 0;  ///< (bytes) of the buffer's storage
    GLsizei count = 0;         ///< vertices of the last upload

    /// `layout` sets the vertex attributes while the buffer is bound.
    void Create(void (*layout)());
    void Upload(const void* data, std::size_t bytes, GLsizei vertices);
    void Destroy();
};

}  // namespace engine
