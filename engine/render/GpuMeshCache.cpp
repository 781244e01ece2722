/*
 * Mirrors CPU meshes in GL buffers: Upload creates or refreshes a mesh's entry in the meshes map
 * and hands back a reference that Draw then consumes. An entry holds its mesh only weakly, so the
 * cache keeps no mesh alive, and Sweep later finds the entries whose owner has expired. Sweep and
 * Release destroy entries, so a reference from Upload must not be used after either. The GL calls
 * need the context current.
 */
#include "engine/render/GpuMeshCache.h"

#include <cstddef>

#include "engine/render/Mesh.h"

namespace engine {

static_assert(sizeof(MeshVertex) == 28, "the vertex layout below expects packed 28-byte vertices");

const GpuMeshCache::GpuMesh& GpuMeshCache::Upload(const std::shared_ptr<const Mesh>& mesh) {
    GpuMesh& gpuMesh = meshes[mesh->Id()];
    // A Mesh that was never given data has version 0, the same as a fresh entry, so the vao test
    // is what forces its first upload.
    if (gpuMesh.vao != 0 && gpuMesh.version == mesh->Version()) return gpuMesh;
    if (gpuMesh.vao == 0) {
        glGenVertexArrays(1, &gpuMesh.vao);
        glGenBuffers(1, &gpuMesh.vbo);
        glGenBuffers(1, &gpuMesh.ibo);
        glBindVertexArray(gpuMesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpuMesh.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpuMesh.ibo);
        const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    } else {
        glBindVertexArray(gpuMesh.vao);
        // The vertex array remembers its index buffer but not the GL_ARRAY_BUFFER binding, so only
        // the vertex buffer is bound again before refilling.
        glBindBuffer(GL_ARRAY_BUFFER, gpuMesh.vbo);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->Vertices().size() * sizeof(MeshVertex)),
                 mesh->Vertices().data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->Indices().size() * sizeof(std::uint32_t)),
                 mesh->Indices().data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    gpuMesh.owner = mesh;
    gpuMesh.indexCount = static_cast<GLsizei>(mesh->Indices().size());
    gpuMesh.version = mesh->Version();
    return gpuMesh;
}

void GpuMeshCache::Draw(const GpuMesh& mesh) {
    glBindVertexArray(mesh.vao);
    glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
}

void GpuMeshCache::Sweep() {
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.owner.expired()) {
            Free(it->second);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
}

void GpuMeshCache::Release() {
    for (auto& [id, mesh] : meshes) Free(mesh);
    meshes.clear();
}

void GpuMeshCache::Free(GpuMesh& mesh) {
    if (mesh.ibo != 0) glDeleteBuffers(1, &mesh.ibo);
    if (mesh.vbo != 0) glDeleteBuffers(1, &mesh.vbo);
    if (mesh.vao != 0) glDeleteVertexArrays(1, &mesh.vao);
    // Back to zero names, so freeing the same entry twice deletes nothing.
    mesh = {};
}

}  // namespace engine
