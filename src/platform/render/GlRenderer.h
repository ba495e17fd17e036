#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Vec3.h"
#include "platform/render/GlSpriteBatch.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Matrix4x4.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/PrimitiveMesh.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasBatcher.h"

class Camera;
class GameObject;
class IDrawableMesh;
class LineRenderer;
class MeshRenderer;
class Material;
class Mesh;

// Draws every active MeshRenderer and LineRenderer of the loaded scenes as one camera sees them: a sky
// gradient or solid background, one directional light with ambient and a little specular, emissive materials
// unlit with a soft additive halo, transparent materials blended after the opaque ones. Then the meshes that
// components build themselves (IDrawableMesh: sword trails, additive and fading), particle bursts as
// camera-facing quads, and the canvases: camera-plane canvases behind every 3D object, world canvases
// depth-tested after the opaque objects, overlays last over the whole window at full resolution. Needs a
// current GL 3.3 core (or ES 3.0) context for its whole life; buffers are reused, so a steady frame
// allocates nothing.
class GlRenderer {
public:
    struct Lighting {
        Vec3 directionToLight = Vec3{-0.35f, 0.85f, -0.4f}.Normalized();
        Color lightColor{1.0f, 0.96f, 0.9f, 1};
        Color skyAmbient{0.50f, 0.55f, 0.62f, 1};
        Color groundAmbient{0.30f, 0.28f, 0.26f, 1};
        Color zenith{0.30f, 0.48f, 0.78f, 1};
        Color horizon{0.78f, 0.84f, 0.90f, 1};
        Color ground{0.36f, 0.34f, 0.33f, 1};
        // Distance fog toward the horizon colour (sky box) or the background colour (solid colour).
        float fogStart = 18.0f;
        float fogEnd = 70.0f;
        // Emissive glow: shells grown by these widths (world units at haloReferenceDepth or farther)
        // around the mesh, each added at its strength times the material's emission (at most 2). Nearer
        // the camera the widths shrink with the depth, so a blade held up close (the reward screen, the
        // selection wheel) keeps about the glow it has on screen in the duel instead of a wide smear.
        static constexpr int kHaloShells = 4;
        float haloWidths[kHaloShells] = {0.012f, 0.03f, 0.055f, 0.09f};
        float haloStrengths[kHaloShells] = {0.20f, 0.14f, 0.09f, 0.05f};
        float haloReferenceDepth = 6.0f;
        float haloMinScale = 0.2f;
        // Shadows of the directional light fall within shadowRadius of the point the camera looks at,
        // shadowFocusDistance ahead of it.
        float shadowFocusDistance = 9.0f;
        float shadowRadius = 7.0f;
        // Sword trails add their material's colour at this strength at their newest end.
        float trailStrength = 0.8f;
    };

    GlRenderer() = default;
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Compiles the shaders and builds the primitive meshes; false (logged) when the GL context cannot.
    bool Init();
    // Frees the GL objects; the context must still be current.
    void Shutdown();
    // One frame into the bound framebuffer of width x height pixels, at RenderQuality::Current(); no camera
    // clears to the background.
    void Render(const Camera* camera, int width, int height);

    // Size of the square shadow map in pixels; 0 turns shadows off. Takes effect on the next frame. Render
    // sets it from RenderQuality::Current() each frame.
    void SetShadowMapResolution(int pixels);
    int shadowMapResolution() const { return shadowResolution_; }

    Lighting lighting;
    // Draw calls of the last frame (meshes, halos, lines), for diagnostics and tests.
    int lastDrawCalls() const { return drawCalls_; }

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
    };
    struct DrawItem {
        const MeshRenderer* renderer;
        const Material* material;
        Matrix4x4 model;
        float normalMatrix[9];
        Vec3 worldSize;
        bool halo;  // primitives only: a grown copy of a built mesh would not surround it
        const GpuMesh* mesh;
        float depth;
    };
    struct SurfaceUniforms {
        int model, viewProj, normalMatrix, haloStrength, color, emission, smoothness, mode, lightDir,
            lightColor, skyAmbient, groundAmbient, cameraPos, fogColor, fogRange, shadowMap, shadowMatrix,
            shadowOn, shadowTexel, shadowBias;
    };
    struct SkyUniforms {
        int right, up, forward, tanHalf, zenith, horizon, ground;
    };

    struct DynamicMesh {
        GpuMesh gpu;
        std::uint32_t version = 0;
        size_t vertexBytes = 0, indexBytes = 0;
        int lastUsedFrame = 0;
    };

    GpuMesh Upload(const PrimitiveMesh& mesh);
    GpuMesh CreateMeshBuffers();
    // The GPU copy of a built mesh, uploaded again when its version changed; none when it has no triangles.
    const GpuMesh* DynamicMeshFor(const Mesh& mesh);
    void UploadDynamic(const Mesh& mesh, DynamicMesh& d);
    // Frees GPU copies of meshes that no renderer drew for a while.
    void ReleaseStaleMeshes();
    void Release(GpuMesh& mesh);
    const GpuMesh* MeshFor(const MeshRenderer& r, Vec3& scale);
    void Collect(const Vec3& cameraPos, const Vec3& cameraForward);
    void CollectObject(GameObject* obj);
    void AddMesh(const MeshRenderer& r, const Vec3& cameraPos, const Vec3& cameraForward);
    void DrawBackground(const Camera* camera);
    void SetFrameUniforms(const Camera& camera, const Matrix4x4& viewProj);
    void DrawItems(const std::vector<DrawItem>& items, int mode);
    void DrawHalos();
    // How much of the glow widths an item at this view depth gets.
    float HaloDepthScale(float depth) const;
    void DrawOne(const DrawItem& item, const Matrix4x4& model);
    void DrawLines(const Matrix4x4& viewProj, const Vec3& cameraPos);

    // GPU copy of a mesh a component builds (a trail), expanded to coloured triangles.
    struct DrawableBuffer {
        const IDrawableMesh* key = nullptr;
        std::uint32_t version = 0;
        Color color;
        unsigned vao = 0, vbo = 0;
        size_t capacity = 0;
        int count = 0;
        int lastUsedFrame = 0;
    };
    void CollectComponent(Component* c);
    void SortCanvases();
    void DrawCanvases(Canvas::RenderMode mode, const Matrix4x4& matrix);
    void DrawOverlays(int width, int height);
    DrawableBuffer& DrawableBufferFor(const IDrawableMesh& mesh);
    void UploadDrawable(const IDrawableMesh& mesh, const Color& color, DrawableBuffer& b);
    void DrawDrawableMeshes(const Matrix4x4& viewProj);
    void ReleaseStaleDrawables(bool all);
    void DrawParticles(const Matrix4x4& viewProj, const Transform& camera);
    bool EnsureShadowTarget();
    void ReleaseShadowTarget();
    Matrix4x4 LightViewProjection(const Camera& camera) const;
    void DrawShadowMap(const Matrix4x4& lightViewProj);
    void DrawDepth(const std::vector<DrawItem>& items);
    bool EnsureSceneTarget(int width, int height, int samples);
    void ReleaseSceneTarget();
    void ResolveSceneTarget(unsigned windowFbo, int width, int height);

    bool ready_ = false;
    unsigned surfaceProgram_ = 0, skyProgram_ = 0, lineProgram_ = 0;
    SurfaceUniforms su_{};
    SkyUniforms sky_{};
    int lineViewProj_ = -1, lineEmission_ = -1;
    unsigned depthProgram_ = 0;
    int depthModel_ = -1, depthViewProj_ = -1;
    unsigned shadowFbo_ = 0, shadowTexture_ = 0;
    int shadowResolution_ = 2048;
    int shadowTargetSize_ = 0;
    bool shadowFailed_ = false;
    bool shadowActive_ = false;
    // Off-window target for multisampling and render scale: drawn at the scaled size, resolved and
    // stretched onto the window's framebuffer.
    unsigned sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0, resolveFbo_ = 0, resolveColor_ = 0;
    int targetWidth_ = 0, targetHeight_ = 0, targetSamples_ = 0;
    bool targetFailed_ = false;
    unsigned emptyVao_ = 0;
    unsigned lineVao_ = 0, lineVbo_ = 0;
    size_t lineVboCapacity_ = 0;
    GpuMesh box_, sphere_, cylinder_, quad_, crystal_;
    // Capsules by height over diameter in hundredths: each proportion is built once.
    std::map<int, GpuMesh> capsules_;
    std::map<std::uint64_t, DynamicMesh> dynamicMeshes_;
    std::vector<MeshVertex> meshScratch_;
    int frameIndex_ = 0;
    std::vector<std::string> unknownMeshes_;

    std::vector<GameObject*> roots_;
    std::vector<MeshRenderer*> meshRenderers_;
    std::vector<LineRenderer*> lineRenderers_;
    std::vector<DrawItem> opaque_, emissive_, transparent_;
    std::vector<Canvas*> canvases_;
    std::vector<ParticleSystem*> particleSystems_;
    std::vector<IDrawableMesh*> drawableMeshes_;
    std::vector<DrawableBuffer> drawableBuffers_;
    std::vector<ParticleSystem::Particle> particles_;
    GlSpriteBatch sprites_;
    CanvasBatcher canvasBatcher_;
    UiVertexList uiVertices_, additive_, blended_;
    std::vector<LineVertex> ribbon_;
    int drawCalls_ = 0;
};
