/*
 * Owns a vertex array and its buffer; Create must come before Upload, and Destroy resets
 * everything so that Create can run again.
 */
#include "engine/render/StreamBuffer.h"

#include <algorithm>

namespace engine {

void StreamBuffer::Create(void (*layout)()) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    layout();
    glBindVertexArray(0);
}

void StreamBuffer::Upload(const void* data, std::size_t bytes, GLsizei vertices) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    if (bytes > capacity) {
        // At least doubles, so slowly growing fills reallocate rarely: from 1000 bytes, a fill of
        // 1200 allocates 2000. The buffer's name stays, so the vertex array remains valid.
        capacity = std::max(bytes, capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    count = vertices;
}

void StreamBuffer::Destroy() {
    if (vbo != 0) glDeleteBuffers(1, &vbo);
    if (vao != 0) glDeleteVertexArrays(1, &vao);
    vao = vbo = 0;
    capacity = 0;
    count = 0;
}

}  // namespace engine
