#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/Color.h"
#include "platform/Vec3.h"
#include "platform/render/Bloom.h"
#include "platform/render/GlBloom.h"
#include "platform/render/GlMeshes.h"
#include "platform/render/GlSpriteBatch.h"
#include "platform/render/GlState.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Matrix4x4.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasBatcher.h"

class Camera;
class Component;
class GameObject;
class IDrawableMesh;
class MeshRenderer;
class Material;
class Transform;

// Draws every active MeshRenderer and LineRenderer of the loaded scenes as one camera sees them: a sky
// gradient or solid background, one directional light with its shadow map, ambient and a little specular,
// emissive materials unlit and glowing through a bloom (GlBloom, settings from the camera's Bloom, laid over
// the part of the picture it reaches from its sources; built meshes and blended materials do not glow),
// transparent materials blended after the opaque ones. Primitives are tessellated by their size on screen
// (spheres seen from outside as their half toward the camera) and turned into world space on the CPU with
// the built meshes, one draw call per pass (GlMeshes), without the triangles the pass's culling would
// discard; meshes outside the view (or the shadow's reach) are skipped. Lines, the meshes components build
// themselves (IDrawableMesh: sword trails, added and fading with age) and particles go out in one batch;
// lines without depth test after the whole world. Canvases: camera-plane ones behind every 3D object, world
// ones depth-tested after the opaque objects, overlays last over the whole window at full resolution, each
// kind in one batch. Needs a current GL 3.3 core (or ES 3.0) context for its whole life; buffers are reused,
// so a steady frame allocates nothing.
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
        // Shadows of the directional light fall within shadowRadius of the point the camera looks at,
        // shadowFocusDistance ahead of it.
        float shadowFocusDistance = 9.0f;
        float shadowRadius = 7.0f;
        // Sword trails add their material's colour at this strength (a quarter more per unit of emission)
        // at their newest end, fading to nothing at the oldest; each older cross-section narrows toward its
        // leading edge (the blade's tip) down to trailOldestWidth of its width, and the trailing edge (the
        // blade's root) shows trailRootShare of the leading edge's strength.
        float trailStrength = 0.5f;
        float trailOldestWidth = 0.2f;
        float trailRootShare = 0.2f;
        // How far the outline of a round primitive may stray from its true shape: pixels on screen and
        // texels in the shadow map.
        float detailTolerancePixels = 0.6f;
        float shadowDetailToleranceTexels = 1.5f;
    };

    // Per frame, for diagnostics and tests.
    using Counters = GlState::Counters;

    GlRenderer() = default;
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Compiles the shaders; false (logged) when the GL context cannot.
    bool Init();
    // Frees the GL objects; the context must still be current.
    void Shutdown();
    // One frame into the bound framebuffer of width x height pixels, at RenderQuality::Current(); no camera
    // clears to the background.
    void Render(const Camera* camera, int width, int height);

    // Size of the square shadow map in pixels; 0 turns shadows off. Takes effect on the next frame. Render
    // sets it each frame from RenderQuality::Current() through ShadowMapSideFor.
    void SetShadowMapResolution(int pixels);
    // The side of the shadow map drawn for a requested resolution and a picture of drawWidth x drawHeight:
    // the requested one, but no larger than the first power of two that reaches the picture's long side.
    // The map spans the shadows' whole reach, about as wide as the picture shows around the fighters, so
    // finer texels show nothing more through the 3 x 3 filter, and each doubling of the side quadruples the
    // tiles a software rasterizer clears and bins on the calling thread every frame. 0 stays 0 (no shadows).
    static int ShadowMapSideFor(int requested, int drawWidth, int drawHeight);
    int shadowMapResolution() const { return shadowResolution_; }

    Lighting lighting;
    // The glow when the camera's object has no Bloom.
    Bloom::Settings defaultBloom;
    // Draw calls, state changes and triangles of the last frame.
    const Counters& lastCounters() const { return counters_; }
    int lastDrawCalls() const { return counters_.drawCalls; }
    // Whether the last frame drew a glow.
    bool lastFrameGlowed() const { return glowed_; }
    // The rectangle of the picture (pixels: left, bottom, right, top, right and top exclusive) the last
    // frame's glow was laid over: its sources' reach. Empty without a glow.
    void lastGlowArea(int& x0, int& y0, int& x1, int& y1) const;

private:
    struct SurfaceUniforms {
        int viewProj, lightDir, lightColor, skyAmbient, groundAmbient, cameraPos, fogColor, fogRange,
            glowPerEmission, coreWhite, shadowMap, shadowMatrix, shadowOn, shadowTexel, shadowBias;
    };
    // A rectangle of the picture in pixels, [x0, x1) x [y0, y1); empty when x1 <= x0 or y1 <= y0.
    struct PixelRect {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        void Include(const PixelRect& r);
    };
    // An opaque primitive in view while the glow is on: a glow source when emissive, else an occluder of
    // the glow when it lies over a source on screen and nearer than it.
    struct GlowCandidate {
        PrimitiveMesh::Shape shape;
        SurfaceInstance instance;
        // Screen centre and radius in pixels; nearest and farthest view depth; the round outline's radius
        // in pixels.
        float x, y, pixels, nearDepth, farDepth, round;
        bool source;
        // Sources: the rectangle of the picture their bounding sphere covers, in pixels.
        PixelRect area;
    };
    struct SkyUniforms {
        int right, up, forward, tanHalf, zenith, horizon, ground;
    };
    // A surface drawn on its own: blended ones (sorted far to near) and meshes the game builds.
    struct SingleItem {
        const GlMeshes::SourceMesh* mesh;
        SurfaceInstance instance;
        int sortingOrder;
        float depth;
        bool castShadows;
    };
    // A component-built mesh expanded to coloured triangles in its own space, kept until its version or
    // colour changes.
    struct DrawableCache {
        const IDrawableMesh* key = nullptr;
        std::uint32_t version = 0;
        Color color;
        UiVertexList local;
        int lastUsedFrame = 0;
    };
    // The view being drawn: camera, clip-space matrix and planes to cull against.
    struct View {
        Matrix4x4 viewProj;
        Vec3 position, forward;
        // Pixels per world unit at distance 1 (for levels of detail), and the picture's size in pixels.
        float focalPixels = 1.0f;
        float width = 1.0f, height = 1.0f;
        float planes[6][4];
    };

    // Scene walk.
    enum class DrawnKind { None, Mesh, Line, Particles, Canvas, Drawable };
    struct KnownClass {
        const std::type_info* type;
        DrawnKind kind;
    };
    DrawnKind KindOf(Component* c);
    void Collect();
    void CollectObject(GameObject* obj);
    void CollectComponent(Component* c);
    void SortCanvases();

    // Surfaces: culling, level of detail and instances.
    void GatherSurfaces(const View& view, const View* shadow, float shadowTexelsPerUnit);
    void AddSurface(const MeshRenderer& r, const View& view, const View* shadow, float shadowTexelsPerUnit);
    // A sphere seen from outside shows no more than its half facing the camera (the outline lies on the
    // camera's side of its middle): drawn as the dome (its upper half) turned to the camera, with half the
    // triangles. Left a sphere when the camera is inside it or too near to tell.
    static void FaceDomeToCamera(const View& view, const Vec3& centre, const Quat& rotation, const Vec3& size,
                                 PrimitiveMesh::Shape& shape, SurfaceInstance& instance);
    static constexpr float kDomeCameraClearance = 1.01f;
    static void MakePlanes(const Matrix4x4& viewProj, float planes[6][4]);
    // The rectangle of the picture a sphere covers: the bounds of the cube around it as the view projects
    // it, or the whole picture when the cube reaches behind the camera.
    static PixelRect ScreenArea(const View& view, const Vec3& centre, float radius);
    static bool SphereVisible(const float planes[6][4], const Vec3& centre, float radius);

    // The glow's sources and the surfaces that hide part of one (over it on screen and nearer), into the
    // glow pass.
    void GatherGlow();
    bool HidesGlowSource(const GlowCandidate& occluder) const;
    // How much wider than the sum of their bounding spheres' screen radii two candidates may lie apart
    // and still overlap: a sphere off the view's axis projects larger than its radius over its depth.
    static constexpr float kGlowOverlapMargin = 1.5f;
    // Whether the glow's or the shadow map's pass would draw what its target holds from an earlier frame (the
    // same stream and matrix, settings and targets): then it is not drawn again.
    bool GlowUnchanged(const View& view, const Bloom::Settings& bloom, int drawWidth, int drawHeight);
    bool ShadowUnchanged(const Matrix4x4& lightViewProj);
    bool DrawGlowSources(const View& view, const Bloom::Settings& bloom, int drawWidth, int drawHeight);
    // Attaches the glow's levels to the shadow map's framebuffer when they fit, so the shadow map and the
    // glow's blur are drawn as one pass; false when they are drawn apart.
    bool ShareShadowTargetWithGlow();
    void DetachGlowFromShadowTarget();
    // Binds the earlier passes' textures and reads them before the picture begins: in a one-pixel draw, or
    // in the sky's corner pixel when a sky is the picture's first draw.
    void AwaitEarlierPasses(bool skyReadsThem);

    // Passes.
    void SetFrameUniforms(const Camera& camera, const View& view, const Matrix4x4& lightViewProj,
                          const Bloom::Settings& bloom);
    void DrawBackground(const Camera& camera);
    void DrawSurfaces();
    void DrawTransparent();
    void DrawCanvases(Canvas::RenderMode mode, const Matrix4x4& matrix);
    void DrawOverlays(int width, int height);
    void AppendLines(const View& view, bool depthTested, UiVertexList& out);
    void AppendDrawables(const Matrix4x4& viewProj, UiVertexList& out);
    DrawableCache& DrawableCacheFor(const IDrawableMesh& mesh, const Color& color);
    void BuildDrawable(const IDrawableMesh& mesh, const Color& color, DrawableCache& cache);
    void ReleaseStaleDrawables();
    void AppendParticles(const Transform& camera, UiVertexList& out);
    void DrawEffects(const View& view, const Transform& camera);

    // Shadow map.
    bool EnsureShadowTarget();
    void ReleaseShadowTarget();
    Matrix4x4 LightViewProjection(const Camera& camera) const;
    void DrawShadowMap(const Matrix4x4& lightViewProj);

    // Off-window scene (multisampling, render scale): a texture, resolved from multisampled buffers when
    // multisampling, stretched onto the window.
    bool EnsureSceneTarget(int width, int height, int samples);
    void ReleaseSceneTarget();

    bool ready_ = false;
    GlState state_;
    GlMeshes meshes_{state_};
    GlBloom bloom_;
    GlSpriteBatch sprites_;
    CanvasBatcher canvasBatcher_;
    unsigned surfaceProgram_ = 0, skyProgram_ = 0, depthProgram_ = 0, glowProgram_ = 0, awaitProgram_ = 0;
    SurfaceUniforms su_{};
    SkyUniforms sky_{};
    int depthViewProj_ = -1, glowViewProj_ = -1, glowPerEmission_ = -1;
    unsigned emptyVao_ = 0;

    unsigned shadowFbo_ = 0, shadowTexture_ = 0;
    int shadowResolution_ = 2048;
    int shadowTargetSize_ = 0;
    bool shadowFailed_ = false;
    bool shadowActive_ = false;
    // The glow targets' generation attached to the shadow framebuffer (-1: none).
    int sharedGeneration_ = -1;
    bool shareFailed_ = false;

    // Scene target: drawn into sceneFbo_; its colour ends in sceneTexture_ (on textureFbo_, which is
    // sceneFbo_ itself without multisampling).
    unsigned sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0, textureFbo_ = 0, sceneTexture_ = 0;
    int targetWidth_ = 0, targetHeight_ = 0, targetSamples_ = 0;
    bool targetFailed_ = false;

    int frameIndex_ = 0;
    std::vector<std::string> unknownMeshes_;
    std::vector<GameObject*> roots_;
    std::vector<KnownClass> knownClasses_;
    std::vector<MeshRenderer*> meshRenderers_;
    std::vector<LineRenderer*> lineRenderers_;
    std::vector<Canvas*> canvases_;
    std::vector<ParticleSystem*> particleSystems_;
    std::vector<IDrawableMesh*> drawableMeshes_;
    std::vector<SingleItem> transparent_, built_;
    std::vector<GlowCandidate> glowCandidates_;
    bool gatherGlow_ = false, anyGlow_ = false;
    // The glow sources' rectangle, then (when composited) widened by the blur's reach.
    PixelRect glowArea_;
    int glowPixels_[4] = {0, 0, 0, 0};
    std::vector<DrawableCache> drawables_;
    std::vector<ParticleSystem::Particle> particles_;
    std::vector<LineVertex> ribbon_;
    UiVertexList uiVertices_, batch_;
    Counters counters_;
    bool glowed_ = false;
};
