#pragma once
// Private to the renderer: the uploaded copy of every mesh drawn, keyed by the mesh's id, uploaded again when
// the mesh's version changes and freed some time after nobody holds the mesh any more.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include <epoxy/gl.h>

namespace engine {

class Mesh;

class GpuMeshCache {
public:
    struct GpuMesh {
        std::weak_ptr<const Mesh> owner;
        GLuint vao = 0;
        GLuint vbo = 0;
        GLuint ibo = 0;
        GLsizei indexCount = 0;
        std::uint64_t version = 0;
    };

    /// The uploaded copy, uploaded first if the mesh is new or changed.
    const GpuMesh& Upload(const std::shared_ptr<const Mesh>& mesh);
    /// One draw call of all the mesh's triangles with the program in use.
    static void Draw(const GpuMesh& mesh);
    /// Frees the uploads of meshes nobody holds any more.
    void Sweep();
    void Release();

private:
    static void Free(GpuMesh& mesh);
    std::unordered_map<std::uint64_t, GpuMesh> meshes;
};

}  // namespace engine
