/*
 * Draws one frame of the scene with OpenGL. Render walks the scene for drawable components, sorts
 * them into lists, turns surfaces into one stream per pass and then runs the passes in a fixed
 * order. The glow's sources, the shadow map and the blur come first because the picture reads
 * them; the world, the glow over it and the overlays follow. Init has to succeed before Render
 * draws anything, and Shutdown needs the context still current. Render targets are made on demand
 * and reused while their size fits, and a failed one is remembered so that it is not tried again
 * every frame.
 */
#include "platform/render/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/GlApi.h"
#include "platform/render/GlProgram.h"
#include "platform/render/GlShaders.h"
#include "platform/render/IDrawableMesh.h"
#include "platform/render/LevelOfDetail.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderQuality.h"
#include "platform/ui/UiAtlas.h"

namespace {

void SetColor3(GLint loc, const Color& c) {
    glUniform3f(loc, c.r, c.g, c.b);
}
void SetVec3(GLint loc, const Vec3& v) {
    glUniform3f(loc, v.x, v.y, v.z);
}

// The instance of a surface: model rows, normal matrix (rotation columns divided by the scale, which turns
// object-space normals into world space for any axis scale), colour and material parameters.
SurfaceInstance MakeInstance(const Matrix4x4& model, const Quat& rotation, const Vec3& scale,
                             const Material& m, float stretch) {
    SurfaceInstance it{};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col)
            it.modelRows[row * 4 + col] = model.at(row, col);
    }
    // The rotated axes are the columns of the rotation matrix.
    const Vec3 axes[3] = {rotation * Vec3::Right(), rotation * Vec3::Up(), rotation * Vec3::Forward()};
    for (int c = 0; c < 3; ++c) {
        const float s = scale[c];
        // An x scale of 2 halves the normal's x part, which keeps normals perpendicular to
        // stretched faces. For a flattened axis the large factor stands in for the division by
        // zero, so that axis dominates the normal.
        const float inv = std::fabs(s) > 1e-6f ? 1.0f / s : 1e6f;
        it.normalColumns[c * 3 + 0] = axes[c].x * inv;
        it.normalColumns[c * 3 + 1] = axes[c].y * inv;
        it.normalColumns[c * 3 + 2] = axes[c].z * inv;
    }
    it.color[0] = m.color.r;
    it.color[1] = m.color.g;
    it.color[2] = m.color.b;
    it.color[3] = m.color.a;
    it.params[0] = m.emission;
    // Smoothness is limited to 0..1, while emission passes through and may exceed 1.
    it.params[1] = Mathf::Clamp01(m.smoothness);
    it.params[2] = stretch;
    return it;
}

// The instance turned by q in its own space first: model and normal matrices both times q's rotation.
void TurnInObjectSpace(SurfaceInstance& it, const Quat& q) {
    const Vec3 columns[3] = {q * Vec3::Right(), q * Vec3::Up(), q * Vec3::Forward()};
    // The products go into temporaries because each one reads three old entries of its row, which
    // writing in place would overwrite.
    float model[9], normal[9];
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) {
            const Vec3& k = columns[c];
            // Only the 3 by 3 part changes. The translation in the fourth column stays, so the
            // surface turns about its own origin.
            model[row * 3 + c] = it.modelRows[row * 4] * k.x + it.modelRows[row * 4 + 1] * k.y +
                                 it.modelRows[row * 4 + 2] * k.z;
            // The normal matrix takes the same factor as the model, since the inverse transpose of
            // a rotation is the rotation itself.
            normal[c * 3 + row] = it.normalColumns[row] * k.x + it.normalColumns[3 + row] * k.y +
                                  it.normalColumns[6 + row] * k.z;
        }
    }
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c)
            it.modelRows[row * 4 + c] = model[row * 3 + c];
    }
    std::copy(normal, normal + 9, it.normalColumns);
}

// The white texel of the atlas: untextured triangles of the sprite batch.
void WhiteTexel(float& u, float& v) {
    const Sprite& white = UiAtlas::Get().white();
    // The middle of the sprite lies furthest from neighbouring texels that filtering could mix in.
    u = (white.u0 + white.u1) * 0.5f;
    v = (white.v0 + white.v1) * 0.5f;
}

// Whether a triangle given in world space faces the camera the way the rasterizer's culling sees it:
// clockwise in window coordinates. Triangles reaching behind the camera count as facing (the rasterizer
// clips them).
bool FacesCamera(const Matrix4x4& viewProj, const Vec3& a, const Vec3& b, const Vec3& c) {
    float x[3], y[3];
    const Vec3* p[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        const Vec3& v = *p[i];
        const float w =
            viewProj.at(3, 0) * v.x + viewProj.at(3, 1) * v.y + viewProj.at(3, 2) * v.z + viewProj.at(3, 3);
        // Dividing by a zero or negative w would mirror or blow up the position, so such a
        // triangle is reported as facing before the division.
        if (w <= 1e-6f)
            return true;
        x[i] = (viewProj.at(0, 0) * v.x + viewProj.at(0, 1) * v.y + viewProj.at(0, 2) * v.z +
                viewProj.at(0, 3)) /
               w;
        y[i] = (viewProj.at(1, 0) * v.x + viewProj.at(1, 1) * v.y + viewProj.at(1, 2) * v.z +
                viewProj.at(1, 3)) /
               w;
    }
    // Twice the signed area with y upward: (0,0), (0,1), (1,0) gives -1, which is clockwise and
    // faces the camera. A triangle seen exactly edge-on gives 0 and does not count as facing.
    const float area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    return area < 0.0f;
}

}  // namespace

GlRenderer::~GlRenderer() {
    // The GL objects go with the context; Shutdown frees them while it is still current.
}

bool GlRenderer::Init() {
    if (ready_)
        return true;
    surfaceProgram_ = GlProgram::Link(GlShaders::kSurfaceVertex, GlShaders::kSurfaceFragment, "surface");
    skyProgram_ = GlProgram::Link(GlShaders::kSkyVertex, GlShaders::kSkyFragment, "sky");
    depthProgram_ = GlProgram::Link(GlShaders::kDepthVertex, GlShaders::kDepthFragment, "depth");
    glowProgram_ = GlProgram::Link(GlShaders::kSurfaceVertex, GlShaders::kGlowFragment, "glow");
    awaitProgram_ = GlProgram::Link(GlShaders::kFullScreenVertex, GlShaders::kAwaitFragment, "await");
    // The sprite batch is tried only when all programs linked. Shutdown then frees whatever was
    // made, so a failed Init leaves nothing behind and can be called again.
    if (!surfaceProgram_ || !skyProgram_ || !depthProgram_ || !glowProgram_ || !awaitProgram_ ||
        !sprites_.Init()) {
        Shutdown();
        return false;
    }
    // Without the glow pass blades still draw, only without their glow.
    if (!bloom_.Init())
        Log::Error("GlRenderer: the glow pass is not available; emissive surfaces draw without glow");
    // A uniform that the linker removed gives -1, which the glUniform calls ignore.
    auto u = [](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
    GLuint s = surfaceProgram_;
    // The list fills su_ by position, so its order has to match the order of the fields.
    su_ = {u(s, "uViewProj"),        u(s, "uLightDir"),    u(s, "uLightColor"), u(s, "uSkyAmbient"),
           u(s, "uGroundAmbient"),   u(s, "uCameraPos"),   u(s, "uFogColor"),   u(s, "uFogRange"),
           u(s, "uGlowPerEmission"), u(s, "uCoreWhite"),   u(s, "uShadowMap"),  u(s, "uShadowMatrix"),
           u(s, "uShadowOn"),        u(s, "uShadowTexel"), u(s, "uShadowBias")};
    // glUniform writes to the program in use, so each program is bound before its samplers get
    // their texture units. The values stay with the program and need no setting per frame.
    glUseProgram(surfaceProgram_);
    glUniform1i(su_.shadowMap, 1);  // texture unit 1
    glUseProgram(awaitProgram_);
    glUniform1i(u(awaitProgram_, "uShadowMap"), 1);
    glUniform1i(u(awaitProgram_, "uGlow"), GlBloom::kLevelsUnit);
    glUniform1f(u(awaitProgram_, "uZero"), 0.0f);
    glUseProgram(skyProgram_);
    glUniform1i(u(skyProgram_, "uShadowMap"), 1);
    glUniform1i(u(skyProgram_, "uGlow"), GlBloom::kLevelsUnit);
    glUniform1f(u(skyProgram_, "uZero"), 0.0f);
    glUseProgram(0);
    depthViewProj_ = u(depthProgram_, "uViewProj");
    glowViewProj_ = u(glowProgram_, "uViewProj");
    glowPerEmission_ = u(glowProgram_, "uGlowPerEmission");
    GLuint k = skyProgram_;
    sky_ = {u(k, "uRight"),  u(k, "uUp"),      u(k, "uForward"), u(k, "uTanHalf"),
            u(k, "uZenith"), u(k, "uHorizon"), u(k, "uGround")};
    // The core profile refuses to draw without a bound vertex array, even for the full-screen
    // triangles, which read no vertex attributes.
    glGenVertexArrays(1, &emptyVao_);
    ready_ = true;
    return true;
}

void GlRenderer::Shutdown() {
    // The targets go first; releasing the shadow target also makes meshes_ forget the shadow and
    // glow pictures, which are lost with it.
    ReleaseShadowTarget();
    ReleaseSceneTarget();
    for (GLuint* p : {&surfaceProgram_, &skyProgram_, &depthProgram_, &glowProgram_, &awaitProgram_}) {
        if (*p)
            glDeleteProgram(*p);
        *p = 0;
    }
    meshes_.Shutdown();
    drawables_.clear();
    bloom_.Shutdown();
    sprites_.Shutdown();
    if (emptyVao_)
        glDeleteVertexArrays(1, &emptyVao_);
    emptyVao_ = 0;
    state_.Forget();
    // Render draws nothing from here on until Init succeeds again.
    ready_ = false;
}

void GlRenderer::Collect() {
    // The lists hold plain pointers into the scene, so they are gathered anew each frame.
    meshRenderers_.clear();
    lineRenderers_.clear();
    canvases_.clear();
    particleSystems_.clear();
    drawableMeshes_.clear();
    for (int i = 0; i < SceneManager::sceneCount(); ++i) {
        Scene* scene = SceneManager::GetSceneAt(i);
        if (!scene)
            continue;
        roots_.clear();
        scene->GetRootGameObjects(roots_);
        for (GameObject* root : roots_)
            CollectObject(root);
    }
    // Lines by sorting order, keeping scene order among equals (insertion sort: stable, no allocation).
    for (size_t i = 1; i < lineRenderers_.size(); ++i) {
        LineRenderer* x = lineRenderers_[i];
        size_t j = i;
        for (; j > 0 && lineRenderers_[j - 1]->sortingOrder > x->sortingOrder; --j)
            lineRenderers_[j] = lineRenderers_[j - 1];
        lineRenderers_[j] = x;
    }
    SortCanvases();
}

void GlRenderer::SortCanvases() {
    // Orders 1, 0, 1 become 0, 1, 1. The strict comparison leaves canvases of equal order as they
    // were collected.
    for (size_t i = 1; i < canvases_.size(); ++i) {
        Canvas* x = canvases_[i];
        size_t j = i;
        for (; j > 0 && canvases_[j - 1]->sortingOrder > x->sortingOrder; --j)
            canvases_[j] = canvases_[j - 1];
        canvases_[j] = x;
    }
}

// One walk over the tree finds everything drawn; inactive objects and everything below them are skipped.
void GlRenderer::CollectObject(GameObject* obj) {
    // The object's own flag is enough: the walk stops at an inactive parent and so does not reach
    // its children.
    if (!obj || obj->IsDestroyed() || !obj->activeSelf())
        return;
    for (const auto& c : obj->components()) {
        if (!c->IsDestroyed())
            CollectComponent(c.get());
    }
    // Children follow their parent's components, and this order decides which of two equally
    // sorted lines or canvases is drawn first.
    for (Transform* child : obj->transform()->children())
        CollectObject(child->gameObject());
}

// What the renderer draws of a component's class, found once per class: the walk meets every component of
// every object each frame, and most draw nothing.
GlRenderer::DrawnKind GlRenderer::KindOf(Component* c) {
    // Dereferencing gives the component's actual class, not Component. Should one class have two
    // type_info addresses, it merely gets two entries with the same kind.
    const std::type_info* type = &typeid(*c);
    for (const KnownClass& known : knownClasses_) {
        if (known.type == type)
            return known.kind;
    }
    DrawnKind kind = DrawnKind::None;
    // The first match wins, so a class that fits several kinds is drawn as the earliest one tested
    // here.
    if (dynamic_cast<MeshRenderer*>(c)) {
        kind = DrawnKind::Mesh;
    } else if (dynamic_cast<LineRenderer*>(c)) {
        kind = DrawnKind::Line;
    } else if (dynamic_cast<ParticleSystem*>(c)) {
        kind = DrawnKind::Particles;
    } else if (dynamic_cast<Canvas*>(c)) {
        kind = DrawnKind::Canvas;
    } else if (dynamic_cast<IDrawableMesh*>(c)) {
        kind = DrawnKind::Drawable;
    }
    // Classes that draw nothing are remembered too, which spares them the five casts in later
    // frames.
    knownClasses_.push_back({type, kind});
    return kind;
}

void GlRenderer::CollectComponent(Component* c) {
    switch (KindOf(c)) {
        case DrawnKind::Mesh:
            // KindOf has already proved the type with a dynamic_cast, so a static_cast will do
            // here.
            meshRenderers_.push_back(static_cast<MeshRenderer*>(c));
            break;
        case DrawnKind::Line:
            lineRenderers_.push_back(static_cast<LineRenderer*>(c));
            break;
        case DrawnKind::Particles:
            particleSystems_.push_back(static_cast<ParticleSystem*>(c));
            break;
        case DrawnKind::Canvas:
            // A disabled canvas is left out here, while the other kinds are tested for being
            // enabled or playing when they are drawn.
            if (static_cast<Canvas*>(c)->enabled)
                canvases_.push_back(static_cast<Canvas*>(c));
            break;
        case DrawnKind::Drawable:
            // An interface beside Component: only a cast across finds it.
            drawableMeshes_.push_back(dynamic_cast<IDrawableMesh*>(c));
            break;
        case DrawnKind::None:
            break;
    }
}

// Clip-space planes (a, b, c, d with a x + b y + c z + d >= 0 inside) of a view-projection matrix.
void GlRenderer::MakePlanes(const Matrix4x4& m, float planes[6][4]) {
    // A point is inside when -w <= x <= w, and likewise for y and z. This gives two planes per
    // axis, row 3 plus row i and row 3 minus row i, stored as pairs 0-1, 2-3 and 4-5.
    for (int i = 0; i < 3; ++i) {
        for (int sign = 0; sign < 2; ++sign) {
            float* p = planes[i * 2 + sign];
            const float s = sign == 0 ? 1.0f : -1.0f;
            for (int col = 0; col < 4; ++col)
                p[col] = m.at(3, col) + s * m.at(i, col);
            // Scaled to a unit normal so that the plane equation yields a distance, which
            // SphereVisible can compare with a radius. The offset d is divided as well, or the
            // plane would move.
            const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            if (len > 1e-12f) {
                for (int col = 0; col < 4; ++col)
                    p[col] /= len;
            }
        }
    }
}

bool GlRenderer::SphereVisible(const float planes[6][4], const Vec3& c, float radius) {
    for (int i = 0; i < 6; ++i) {
        const float* p = planes[i];
        // At a distance of -3 a sphere of radius 2 is outside and one of radius 4 still reaches
        // in. A sphere near a corner of the volume may pass although it lies outside, which costs
        // some drawing but loses nothing.
        if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -radius)
            return false;
    }
    return true;
}

// Primitives are tested against the view and the light's volume, and opaque ones go straight into
// their streams. Built meshes and transparent surfaces are put in lists that GatherSurfaces adds
// afterwards. The culling viewers have to be set before the first call.
void GlRenderer::AddSurface(const MeshRenderer& r, const View& view, const View* shadow,
                            float shadowTexelsPerUnit) {
    if (!r.enabled)
        return;
    MaterialPtr materialPtr = r.sharedMaterial();
    const Material& material = materialPtr ? *materialPtr : *Material::Fallback();
    const Transform* t = r.transform();
    const Vec3 position = t->position();
    const Quat rotation = t->rotation();
    const Vec3 lossy = t->lossyScale();
    const MeshFilter* filter = r.GetComponent<MeshFilter>();
    if (filter && filter->sharedMesh) {
        // A built mesh is drawn as it is, in the object's space, on its own.
        const GlMeshes::SourceMesh* mesh = meshes_.Built(*filter->sharedMesh, frameIndex_);
        if (!mesh)
            return;
        const Matrix4x4 model = Matrix4x4::TRS(position, rotation, lossy);
        // The depth is the distance of the object's origin along the view direction, and it orders
        // the transparent items. The stretch of 0 leaves built meshes unchanged.
        SingleItem item{mesh, MakeInstance(model, rotation, lossy, material, 0.0f), r.sortingOrder,
                        Vec3::Dot(position - view.position, view.forward), r.castShadows};
        if (material.emission > 0.0f)
            anyGlow_ = true;
        (material.transparent ? transparent_ : built_).push_back(item);
        return;
    }

    PrimitiveMesh::Shape shape = PrimitiveMesh::Shape::Box;
    if (!PrimitiveMesh::ShapeFromName(r.mesh, shape) &&
        std::find(unknownMeshes_.begin(), unknownMeshes_.end(), r.mesh) == unknownMeshes_.end()) {
        // Names already reported are kept, so a wrong name is logged once and not in every frame.
        unknownMeshes_.push_back(r.mesh);
        Log::Errorf("GlRenderer: unknown mesh '{}' on '{}'; drawing a box", r.mesh, r.gameObject()->name);
    }
    const Vec3& s = r.size;
    // Each shape below takes only the parts of the size it can use, so a sphere of size (2, 5, 7)
    // becomes (2, 2, 2).
    Vec3 scale = s;
    float stretch = 0.0f;
    // Half extents of the unit shape before scaling, for the bounding sphere.
    Vec3 half{0.5f, 0.5f, 0.5f};
    switch (shape) {
        case PrimitiveMesh::Shape::Sphere:
        case PrimitiveMesh::Shape::Dome:
            scale = {s.x, s.x, s.x};
            break;
        case PrimitiveMesh::Shape::Cylinder:
        case PrimitiveMesh::Shape::Crystal:
            scale = {s.x, s.y, s.x};
            break;
        case PrimitiveMesh::Shape::Quad:
            scale = {s.x, s.y, 1.0f};
            half.z = 0.0f;
            break;
        case PrimitiveMesh::Shape::Capsule:
            scale = {s.x, s.x, s.x};
            // A capsule is scaled evenly by its width so that its caps stay round, and its length
            // comes from the stretch instead. A size of 0.5 by 2 passes a ratio of 4; the ratio is
            // limited to 100, and a width near zero uses 1.
            stretch = PrimitiveMesh::CapsuleStretch(s.x > 1e-6f ? std::min(s.y / s.x, 100.0f) : 1.0f);
            // The stretch applies before scaling, so it belongs in the unscaled half extent.
            half.y += stretch;
            break;
        case PrimitiveMesh::Shape::Box:
            break;
    }
    // Read from the right: the size shapes the mesh, then the offset moves it, then the object's
    // transform applies. An offset of 1 under an object scale of 2 therefore moves the shape by 2,
    // whatever its size is.
    const Matrix4x4 model =
        Matrix4x4::TRS(position, rotation, lossy) * Matrix4x4::Translate(r.offset) * Matrix4x4::Scale(scale);
    // The signs are kept here for the normal matrix of mirrored objects, while the bounds below
    // use absolute lengths.
    const Vec3 full = Vec3::Scale(lossy, scale);
    const Vec3 size{std::fabs(full.x), std::fabs(full.y), std::fabs(full.z)};
    const Vec3 centre = model.Column(3);
    // The half diagonal of the bounding box: a box of size 1 on each axis gives about 0.87.
    const float radius = Vec3::Scale(half, size).Magnitude();
    const bool seen = SphereVisible(view.planes, centre, radius);
    // Tested apart from the view, because a surface outside the picture can still throw its shadow
    // into it.
    const bool casts =
        shadow && r.castShadows && !material.transparent && SphereVisible(shadow->planes, centre, radius);
    if (!seen && !casts)
        return;
    // The radius of the round outline (across the axis for capsules and cylinders).
    const bool ball = shape == PrimitiveMesh::Shape::Sphere || shape == PrimitiveMesh::Shape::Dome;
    // Taken from the larger axis, so a squashed shape gets the detail that its widest outline
    // needs.
    const float round = ball ? 0.5f * std::max({size.x, size.y, size.z}) : 0.5f * std::max(size.x, size.z);
    const float depth = Vec3::Dot(centre - view.position, view.forward);
    const SurfaceInstance instance = MakeInstance(model, rotation, full, material, stretch);
    if (seen) {
        // The outline's radius in pixels: 0.5 units at depth 5 with 540 focal pixels gives 54. The
        // lower limit on depth keeps a surface at or behind the camera plane from dividing by zero
        // or turning negative.
        const float pixels = round * view.focalPixels / std::max(depth, 0.05f);
        // Copies, because the dome suits the camera's side only. The shadow pass below still needs
        // the full shape and its unturned instance, as the light sees another side.
        PrimitiveMesh::Shape seenShape = shape;
        SurfaceInstance seenInstance = instance;
        if (shape == PrimitiveMesh::Shape::Sphere)
            FaceDomeToCamera(view, centre, rotation, full, seenShape, seenInstance);
        const GlMeshes::SourceMesh& mesh =
            meshes_.Primitive(seenShape, LevelOfDetail::LevelFor(pixels, lighting.detailTolerancePixels));
        if (material.transparent) {
            // Transparent surfaces wait in a list because they can be added to their stream only
            // after sorting.
            transparent_.push_back({&mesh, seenInstance, r.sortingOrder, depth, false});
        } else {
            meshes_.Add(mesh, GlMeshes::kMainPass, seenInstance);
            const bool source = material.emission > 0.0f;
            // Noted even when no glow is gathered. Render needs both flags before it starts the
            // glow pass.
            anyGlow_ = anyGlow_ || source;
            if (gatherGlow_) {
                // From -1..1 to pixels: 0.5 in a picture 800 wide lands at 600.
                Vec3 ndc = view.viewProj.MultiplyPoint(centre);
                const float x = (ndc.x * 0.5f + 0.5f) * view.width, y = (ndc.y * 0.5f + 0.5f) * view.height;
                // Reaching behind the camera: it may cover anything on screen.
                const float spread = depth > radius ? radius * view.focalPixels / depth : 1e9f;
                // The two depths bound the sphere from front to back for HidesGlowSource. Surfaces
                // that do not glow get an empty rectangle, since GatherGlow joins only the areas
                // of sources.
                glowCandidates_.push_back({seenShape, seenInstance, x, y, spread, depth - radius,
                                           depth + radius, pixels, source,
                                           source ? ScreenArea(view, centre, radius) : PixelRect{}});
            }
        }
    }
    if (casts) {
        // The light's projection is orthographic, so the size in the map does not depend on
        // distance: a radius of 0.5 at 32 texels per unit covers 16 texels.
        const int level =
            LevelOfDetail::LevelFor(round * shadowTexelsPerUnit, lighting.shadowDetailToleranceTexels);
        meshes_.Add(meshes_.Primitive(shape, level), GlMeshes::kShadowPass, instance);
    }
}

// Replaces a sphere by a dome turned toward the camera, which leaves out geometry on the far side.
// When that is not possible, shape and instance keep the values they came with.
void GlRenderer::FaceDomeToCamera(const View& view, const Vec3& centre, const Quat& rotation,
                                  const Vec3& size, PrimitiveMesh::Shape& shape, SurfaceInstance& instance) {
    // The camera in the unit sphere's own space (radius 0.5); from inside, every side shows.
    const Vec3 local = rotation.Inverse() * (view.position - centre);
    // A flattened sphere cannot be mapped back to the unit sphere without dividing by zero, so it
    // stays a full sphere.
    if (std::fabs(size.x) < 1e-6f || std::fabs(size.y) < 1e-6f || std::fabs(size.z) < 1e-6f)
        return;
    // Dividing by the size turns an ellipsoid into the unit sphere, so a single distance test
    // serves uneven scales too.
    const Vec3 camera{local.x / size.x, local.y / size.y, local.z / size.z};
    const float distance = camera.Magnitude();
    // Close to the surface, or inside it, the full sphere is kept. Written as a negated test so
    // that a distance that is not a number also ends here.
    if (!(distance > 0.5f * kDomeCameraClearance))
        return;
    shape = PrimitiveMesh::Shape::Dome;
    // The dome's middle points along up in its own space. The turn goes in before the model
    // matrix, so the object's scale and rotation still apply on top of it.
    TurnInObjectSpace(instance, Quat::FromToRotation(Vec3::Up(), camera / distance));
}

void GlRenderer::GatherSurfaces(const View& view, const View* shadow, float shadowTexelsPerUnit) {
    // Also switches off every pass's culling, so it has to come before the viewers are set.
    meshes_.ClearInstances();
    // Every pass culls the faces turned from its view: they are left out of the streams, so the
    // rasterizer neither shades their vertices nor sets them up.
    const GlMeshes::Viewer eye{view.position.x, view.position.y, view.position.z, false};
    for (GlMeshes::Pass pass : {GlMeshes::kMainPass, GlMeshes::kGlowPass, GlMeshes::kTransparentPass})
        meshes_.CullFacingAway(pass, eye);
    if (shadow) {
        const Vec3 toLight = lighting.directionToLight.Normalized();
        // Marked as a direction, since an orthographic light looks along the same line everywhere
        // and has no eye point.
        meshes_.CullFacingAway(GlMeshes::kShadowPass, {toLight.x, toLight.y, toLight.z, true});
    }
    transparent_.clear();
    built_.clear();
    glowCandidates_.clear();
    anyGlow_ = false;
    for (const MeshRenderer* r : meshRenderers_)
        AddSurface(*r, view, shadow, shadowTexelsPerUnit);
    // Far to near, so blending sees what lies behind; the sorting order decides first.
    std::sort(transparent_.begin(), transparent_.end(), [](const SingleItem& a, const SingleItem& b) {
        // Orders and depths (1, 9), (0, 3), (0, 8) are drawn as (0, 8), (0, 3), (1, 9).
        if (a.sortingOrder != b.sortingOrder)
            return a.sortingOrder < b.sortingOrder;
        return a.depth > b.depth;
    });
    // One stream keeps the order of its triangles: the blended ones blend as sorted.
    for (const SingleItem& item : transparent_)
        meshes_.Add(*item.mesh, GlMeshes::kTransparentPass, item.instance);
    // The mesh pointers still hold here because stale meshes are dropped at the end of Render.
    // Built meshes were not tested against any planes, so they go in whether visible or not.
    for (const SingleItem& item : built_) {
        meshes_.Add(*item.mesh, GlMeshes::kMainPass, item.instance);
        if (item.castShadows && shadow)
            meshes_.Add(*item.mesh, GlMeshes::kShadowPass, item.instance);
    }
}

bool GlRenderer::HidesGlowSource(const GlowCandidate& occluder) const {
    for (const GlowCandidate& c : glowCandidates_) {
        // A surface whose nearest point lies no nearer than the source's farthest point cannot
        // cover it.
        if (!c.source || occluder.nearDepth >= c.farDepth)
            continue;
        // Screen radii from the bounding spheres, widened for the perspective's stretch toward the
        // picture's edges and a pixel of rasterization either side.
        const float apart = (occluder.pixels + c.pixels) * kGlowOverlapMargin + 2.0f;
        // Compares squares around the centres, not circles. A false match only adds a surface that
        // draws black, while a missed one would let glow shine through an occluder.
        if (std::fabs(occluder.x - c.x) < apart && std::fabs(occluder.y - c.y) < apart)
            return true;
    }
    return false;
}

void GlRenderer::PixelRect::Include(const PixelRect& r) {
    // Empty rectangles are ignored, and an empty one takes over the first real one whole. A plain
    // minimum and maximum would stretch the union to the corner of the empty one.
    if (r.x1 <= r.x0 || r.y1 <= r.y0)
        return;
    if (x1 <= x0 || y1 <= y0) {
        *this = r;
        return;
    }
    x0 = std::min(x0, r.x0);
    y0 = std::min(y0, r.y0);
    x1 = std::max(x1, r.x1);
    y1 = std::max(y1, r.y1);
}

GlRenderer::PixelRect GlRenderer::ScreenArea(const View& view, const Vec3& centre, float radius) {
    const PixelRect whole{0.0f, 0.0f, view.width, view.height};
    // Starts inside out, so that the first corner sets all four bounds.
    PixelRect area{1e30f, 1e30f, -1e30f, -1e30f};
    const Matrix4x4& m = view.viewProj;
    // Each bit of the counter picks the side on one axis: corner 5, binary 101, is +x, -y, +z. The
    // cube encloses the sphere, so its projection covers the sphere's.
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p{centre.x + ((corner & 1) ? radius : -radius), centre.y + ((corner & 2) ? radius : -radius),
                     centre.z + ((corner & 4) ? radius : -radius)};
        const float w = m.at(3, 0) * p.x + m.at(3, 1) * p.y + m.at(3, 2) * p.z + m.at(3, 3);
        // With a corner at or behind the camera the projection has no useful bounds, so the whole
        // picture is assumed.
        if (!(w > 1e-4f))
            return whole;
        const float x = (m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3)) / w;
        const float y = (m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3)) / w;
        const float px = (x * 0.5f + 0.5f) * view.width, py = (y * 0.5f + 0.5f) * view.height;
        area = {std::min(area.x0, px), std::min(area.y0, py), std::max(area.x1, px), std::max(area.y1, py)};
    }
    // Not clipped to the picture; Render does that after adding the blur's reach.
    return area;
}

void GlRenderer::GatherGlow() {
    // Sources glow; an opaque surface matters only where it covers a source nearer than it: anywhere else
    // it would draw black over the cleared black of the bright pass.
    glowArea_ = PixelRect{};
    for (const GlowCandidate& c : glowCandidates_) {
        // A source is drawn without this search, and the area below grows by sources alone, since
        // occluders add no light.
        if (!c.source && !HidesGlowSource(c))
            continue;
        if (c.source)
            glowArea_.Include(c.area);
        // Drawn at half the picture's size and blurred: coarse shapes do.
        const int level =
            std::min(LevelOfDetail::LevelFor(0.5f * c.round, 2.0f * lighting.detailTolerancePixels), 1);
        // The glow is seen from the same eye as the main pass, so a dome turned for that pass fits
        // here too.
        meshes_.Add(meshes_.Primitive(c.shape, level), GlMeshes::kGlowPass, c.instance);
    }
}

// All four are 0 after a frame without glow, because Render clears them at its start.
void GlRenderer::lastGlowArea(int& x0, int& y0, int& x1, int& y1) const {
    x0 = glowPixels_[0];
    y0 = glowPixels_[1];
    x1 = glowPixels_[2];
    y1 = glowPixels_[3];
}

bool GlRenderer::ShadowUnchanged(const Matrix4x4& lightViewProj) {
    float key[17];
    std::copy(lightViewProj.m, lightViewProj.m + 16, key);
    // The side is part of the key because a map of another size is a new texture with nothing
    // drawn in it.
    key[16] = static_cast<float>(shadowTargetSize_);
    return meshes_.Unchanged(GlMeshes::kShadowPass, key, 17);
}

bool GlRenderer::GlowUnchanged(const View& view, const Bloom::Settings& bloom, int drawWidth,
                               int drawHeight) {
    // Everything the bright pass and the blur read besides the stream, and the targets they drew into.
    float key[24];
    std::copy(view.viewProj.m, view.viewProj.m + 16, key);
    // These eight values follow the 16 of the matrix and fill the key. A new setting that changes
    // the glow needs a place here and a larger count in both the array and the call. The two
    // generations make the key differ when the targets or their sharing change, even if the scene
    // stands still.
    const float more[] = {static_cast<float>(drawWidth),
                          static_cast<float>(drawHeight),
                          bloom.radius,
                          static_cast<float>(bloom.EffectiveLevels()),
                          bloom.glowPerEmission,
                          static_cast<float>(shadowActive_ ? shadowTargetSize_ : 0),
                          static_cast<float>(bloom_.generation()),
                          static_cast<float>(sharedGeneration_)};
    std::copy(std::begin(more), std::end(more), key + 16);
    return meshes_.Unchanged(GlMeshes::kGlowPass, key, 24);
}

bool GlRenderer::DrawGlowSources(const View& view, const Bloom::Settings& bloom, int drawWidth,
                                 int drawHeight) {
    // When the target cannot be prepared, Render treats the frame as one without glow.
    if (!bloom_.BeginSource(drawWidth, drawHeight, bloom, shadowActive_ ? shadowTargetSize_ : 0, state_))
        return false;
    state_.Cull(true);
    state_.SetBlend(GlState::Blend::Off);
    state_.UseProgram(glowProgram_);
    glUniformMatrix4fv(glowViewProj_, 1, GL_FALSE, view.viewProj.m);
    glUniform1f(glowPerEmission_, bloom.glowPerEmission);
    meshes_.DrawPass(GlMeshes::kGlowPass);
    return true;
}

// sharedGeneration_ holds the generation of the glow levels attached to the shadow framebuffer, or
// -1 when none are. Comparing it with the current generation tells whether the attachment is still
// the right texture.
bool GlRenderer::ShareShadowTargetWithGlow() {
    if (!shadowActive_ || !bloom_.levelsShared() || shareFailed_) {
        // Sharing is no longer possible, so levels attached earlier are taken off again.
        if (shadowActive_ && sharedGeneration_ >= 0)
            DetachGlowFromShadowTarget();
        return false;
    }
    if (sharedGeneration_ == bloom_.generation())
        return true;
    // Attaches the levels as colour beside the depth map and enables that colour output, which the
    // shadow framebuffer starts without.
    state_.BindFramebuffer(shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, bloom_.levelsTexture(), 0);
    const GLenum colour = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &colour);
    sharedGeneration_ = bloom_.generation();
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // The glow keeps a framebuffer of its own.
        Log::Error("GlRenderer: the glow cannot share the shadow map's framebuffer; drawing it apart");
        DetachGlowFromShadowTarget();
        // Keeps later frames from trying again; ReleaseShadowTarget clears it, so a new shadow
        // target gets a new try.
        shareFailed_ = true;
        return false;
    }
    return true;
}

// The shadow map's framebuffer back to depth alone.
void GlRenderer::DetachGlowFromShadowTarget() {
    state_.BindFramebuffer(shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    // With the colour texture gone, the draw buffer has to be switched off too, as
    // EnsureShadowTarget set it up.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    sharedGeneration_ = -1;
}

// Binds what the earlier passes wrote, then leaves the reading to the sky's program or draws a
// single pixel with awaitProgram_, whose samplers point at the same units. The target must be
// bound and cleared before the call.
void GlRenderer::AwaitEarlierPasses(bool skyReadsThem) {
    if (!shadowActive_ && !glowed_)
        return;
    // Without shadows the unit is emptied, so no texture from another use stays bound there.
    state_.BindTexture(1, shadowActive_ ? shadowTexture_ : 0);
    if (glowed_) {
        bloom_.BindLevels(state_);
    } else {
        state_.BindTexture(GlBloom::kLevelsUnit, 0);
    }
    // A sky is drawn first and reads them itself.
    if (skyReadsThem)
        return;
    // The full-screen triangle is cut to one pixel. Render sets the real viewport right after this
    // call.
    state_.Viewport(0, 0, 1, 1);
    state_.Depth(false, false);
    state_.Cull(false);
    state_.SetBlend(GlState::Blend::Premultiplied);
    state_.UseProgram(awaitProgram_);
    state_.BindVertexArray(emptyVao_);
    state_.DrawTriangles(0, 3);
}

void GlRenderer::DrawCanvases(Canvas::RenderMode mode, const Matrix4x4& matrix) {
    // All canvases of one mode share a batch in sorted order, so a higher sorting order paints
    // over a lower one.
    batch_.clear();
    for (Canvas* canvas : canvases_) {
        if (canvas->renderMode != mode)
            continue;
        canvasBatcher_.Build(*canvas, uiVertices_);
        // Taken by value, because the colour is premultiplied before the vertex goes into the
        // batch.
        for (UiVertex v : uiVertices_) {
            v.color = GlSpriteBatch::Premultiply(v.color);
            batch_.push_back(v);
        }
    }
    sprites_.Draw(batch_, matrix, state_);
}

void GlRenderer::DrawOverlays(int width, int height) {
    state_.Viewport(0, 0, width, height);
    state_.Depth(false, false);
    state_.Cull(false);
    // A window of zero size would otherwise divide by zero in the matrix.
    float w = static_cast<float>(std::max(width, 1));
    float h = static_cast<float>(std::max(height, 1));
    // Pixels with the origin at the lower left become clip space: in a window 800 wide, x = 0
    // gives -1, 400 gives 0 and 800 gives 1.
    Matrix4x4 pixels =
        Matrix4x4::Scale({2.0f / w, 2.0f / h, 1.0f}) * Matrix4x4::Translate({-w * 0.5f, -h * 0.5f, 0});
    DrawCanvases(Canvas::RenderMode::ScreenSpaceOverlay, pixels);
}

void GlRenderer::AppendLines(const View& view, bool depthTested, UiVertexList& out) {
    float u = 0, v = 0;
    WhiteTexel(u, v);
    // Points closer than about two pixels on screen add nothing to a line.
    const float spacing = 2.0f / std::max(view.focalPixels, 1.0f);
    for (const LineRenderer* line : lineRenderers_) {
        if (!line->enabled || line->depthTest != depthTested)
            continue;
        line->BuildRibbon(view.position, ribbon_, spacing);
        // Fewer than four vertices do not make one quad of the strip.
        if (ribbon_.size() < 4)
            continue;
        const float emission = line->sharedMaterial ? line->sharedMaterial->emission : 0.0f;
        // Emission brightens the colour but not the alpha: an emission of 2 doubles red, green and
        // blue.
        const float k = 1.0f + 0.5f * emission;
        auto vertex = [&](size_t i) {
            const LineVertex& lv = ribbon_[i];
            Color c{lv.color.r * k, lv.color.g * k, lv.color.b * k, lv.color.a};
            return UiVertex{lv.position, u, v, GlSpriteBatch::Premultiply(c)};
        };
        // The strip's quads as triangle pairs.
        for (size_t i = 0; i + 3 < ribbon_.size(); i += 2) {
            // Triangles 0-1-2 and 2-1-3 wind the same way. The next quad starts two vertices on
            // and shares the edge 2-3.
            for (size_t n : {i, i + 1, i + 2, i + 2, i + 1, i + 3})
                out.push_back(vertex(n));
        }
    }
}

GlRenderer::DrawableCache& GlRenderer::DrawableCacheFor(const IDrawableMesh& mesh, const Color& color) {
    for (DrawableCache& c : drawables_) {
        if (c.key == &mesh) {
            // The cached vertices are in the mesh's own space with the colour worked in, so a new
            // version or colour rebuilds them and a mere movement does not.
            if (c.version != mesh.DrawVersion() || !(c.color == color))
                BuildDrawable(mesh, color, c);
            return c;
        }
    }
    drawables_.emplace_back();
    DrawableCache& c = drawables_.back();
    c.key = &mesh;
    BuildDrawable(mesh, color, c);
    return c;
}

void GlRenderer::BuildDrawable(const IDrawableMesh& mesh, const Color& color, DrawableCache& cache) {
    const std::vector<Vec3>& v = mesh.DrawVertices();
    const std::vector<int>& idx = mesh.DrawIndices();
    const int section = mesh.DrawSectionSize();
    const int count = static_cast<int>(v.size());
    // Rounded up, so 10 vertices in sections of 4 make 3 sections, the last one short. A section
    // size of 0 means the mesh has none.
    const int sections = section > 0 ? (count + section - 1) / section : 0;
    float u = 0, vv = 0;
    WhiteTexel(u, vv);
    cache.local.clear();
    auto vertex = [&](int n) {
        // A mesh with a single section, or none, keeps its full width and colour. This also keeps
        // the divisions below away from zero.
        if (sections <= 1)
            return UiVertex{v[static_cast<size_t>(n)], u, vv, GlSpriteBatch::Premultiply(color, true)};
        // Age 0 at the newest section, 1 at the oldest: fainter and narrower toward its leading vertex.
        const int s = n / section;
        // With 5 sections, vertices of section 0 get 0, those of section 2 get 0.5 and those of
        // section 4 get 1.
        const float fresh = static_cast<float>(s) / static_cast<float>(sections - 1);
        // With an oldest width of 0.4, the middle of the trail has a width of 0.7.
        const float width = lighting.trailOldestWidth + (1.0f - lighting.trailOldestWidth) * fresh;
        const int first = s * section;
        // The final section may be short, so its end is limited to the last vertex.
        const int last = std::min(first + section, count) - 1;
        const float across =
            last > first ? static_cast<float>(n - first) / static_cast<float>(last - first) : 0.0f;
        const Vec3& lead = v[static_cast<size_t>(first)];
        // Pulls the vertex toward the first one of its section, which itself stays in place.
        const Vec3 p = lead + (v[static_cast<size_t>(n)] - lead) * width;
        // Squaring fades the trail faster than its age: halfway along it has a quarter of the
        // strength. Across a section the strength runs from full at the first vertex to
        // trailRootShare at the last.
        const float strength = fresh * fresh * Mathf::LerpUnclamped(1.0f, lighting.trailRootShare, across);
        Color c = color;
        c.a *= strength;
        return UiVertex{p, u, vv, GlSpriteBatch::Premultiply(c, true)};
    };
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const int a = idx[i], b = idx[i + 1], c = idx[i + 2];
        // A triangle with an index outside the vertex list is left out whole, before vertex()
        // would read past the end.
        if (std::min({a, b, c}) < 0 || std::max({a, b, c}) >= count)
            continue;
        for (int n : {a, b, c})
            cache.local.push_back(vertex(n));
    }
    // Recorded for DrawableCacheFor, which compares both values in the next frame.
    cache.version = mesh.DrawVersion();
    cache.color = color;
}

void GlRenderer::AppendDrawables(const Matrix4x4& viewProj, UiVertexList& out) {
    for (const IDrawableMesh* mesh : drawableMeshes_) {
        const Transform* t = mesh->DrawTransform();
        if (!mesh->DrawEnabled() || !t || mesh->DrawIndices().empty())
            continue;
        const Material* m = mesh->DrawMaterial();
        const Color base = m ? m->color : Color::White();
        // Emission adds at most half: 1 gives a factor of 1.25, and 2 or more gives 1.5.
        const float k = lighting.trailStrength * (m ? 1.0f + 0.25f * std::min(m->emission, 2.0f) : 1.0f);
        const Color color{base.r * k, base.g * k, base.b * k, base.a};
        DrawableCache& cache = DrawableCacheFor(*mesh, color);
        cache.lastUsedFrame = frameIndex_;
        const Matrix4x4 model = Matrix4x4::TRS(t->position(), t->rotation(), t->lossyScale());
        // Two-sided meshes list each triangle in both windings: only the one facing the camera is kept.
        for (size_t i = 0; i + 2 < cache.local.size(); i += 3) {
            // Worked on as copies, since the cache has to stay in the mesh's own space for the
            // next frame.
            UiVertex tri[3] = {cache.local[i], cache.local[i + 1], cache.local[i + 2]};
            for (UiVertex& vtx : tri)
                vtx.position = model.MultiplyPoint(vtx.position);
            if (!FacesCamera(viewProj, tri[0].position, tri[1].position, tri[2].position))
                continue;
            out.insert(out.end(), tri, tri + 3);
        }
    }
}

void GlRenderer::ReleaseStaleDrawables() {
    // Counted from the last frame that drew the mesh, so one that is hidden briefly does not have
    // to be rebuilt.
    constexpr int kKeepFrames = 120;
    std::erase_if(drawables_,
                  [&](const DrawableCache& c) { return frameIndex_ - c.lastUsedFrame > kKeepFrames; });
}

void GlRenderer::AppendParticles(const Transform& camera, UiVertexList& out) {
    // The quads are spanned by the camera's own axes, so they lie parallel to the picture.
    const Vec3 right = camera.right();
    const Vec3 up = camera.up();
    const Sprite* glow = UiAtlas::Get().FindSprite("Glow");
    // Without the glow sprite, particles become plain squares.
    const Sprite& s = glow ? *glow : UiAtlas::Get().white();
    for (const ParticleSystem* system : particleSystems_) {
        if (!system->isPlaying())
            continue;
        particles_.clear();
        system->CollectParticles(particles_);
        for (const ParticleSystem::Particle& p : particles_) {
            const Color c = GlSpriteBatch::Premultiply(p.color, system->additive);
            // The size is the whole edge of the quad: 0.2 reaches 0.1 to each side of the
            // particle.
            const Vec3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
            const UiVertex a{p.position - r - u, s.u0, s.v0, c}, b{p.position + r - u, s.u1, s.v0, c},
                d{p.position + r + u, s.u1, s.v1, c}, e{p.position - r + u, s.u0, s.v1, c};
            // Two triangles sharing the diagonal from a to d.
            for (const UiVertex& v : {a, b, d, a, d, e})
                out.push_back(v);
        }
    }
}

void GlRenderer::DrawEffects(const View& view, const Transform& camera) {
    state_.Cull(false);
    // Tested but not written: solid surfaces hide the effects, while the effects do not hide each
    // other.
    state_.Depth(true, false);
    batch_.clear();
    AppendLines(view, true, batch_);
    AppendDrawables(view.viewProj, batch_);
    AppendParticles(camera, batch_);
    sprites_.Draw(batch_, view.viewProj, state_);
    // Lines that show over everything come after the whole world.
    batch_.clear();
    AppendLines(view, false, batch_);
    // Depth testing is switched off only when there is something to draw this way.
    if (!batch_.empty()) {
        state_.Depth(false, false);
        sprites_.Draw(batch_, view.viewProj, state_);
    }
}

void GlRenderer::DrawBackground(const Camera& camera) {
    // For the other clear modes the colour that Render cleared to is the background.
    if (camera.clearFlags != Camera::ClearFlags::Skybox)
        return;
    const Transform* t = camera.transform();
    float tanY = std::tan(camera.fieldOfView * 0.5f * Mathf::Deg2Rad);
    state_.Depth(false, false);
    state_.SetBlend(GlState::Blend::Off);
    state_.Cull(false);  // the full-screen triangle winds either way
    state_.UseProgram(skyProgram_);
    SetVec3(sky_.right, t->right());
    SetVec3(sky_.up, t->up());
    SetVec3(sky_.forward, t->forward());
    // The tangents of the half angles give the picture's extent at distance 1: 60 degrees gives
    // about 0.577 upward, and an aspect of 2 gives about 1.155 sideways.
    glUniform2f(sky_.tanHalf, tanY * camera.aspect(), tanY);
    SetColor3(sky_.zenith, lighting.zenith);
    SetColor3(sky_.horizon, lighting.horizon);
    SetColor3(sky_.ground, lighting.ground);
    // No vertex attributes are read here.
    state_.BindVertexArray(emptyVao_);
    state_.DrawTriangles(0, 3);
}

// Has to run after the glow and shadow passes are settled, because it reads glowed_ and
// shadowActive_. DrawSurfaces and DrawTransparent use the same program, so one call serves both.
void GlRenderer::SetFrameUniforms(const Camera& camera, const View& view, const Matrix4x4& lightViewProj,
                                  const Bloom::Settings& bloom) {
    state_.UseProgram(surfaceProgram_);
    glUniformMatrix4fv(su_.viewProj, 1, GL_FALSE, view.viewProj.m);
    SetVec3(su_.lightDir, lighting.directionToLight.Normalized());
    SetColor3(su_.lightColor, lighting.lightColor);
    SetColor3(su_.skyAmbient, lighting.skyAmbient);
    SetColor3(su_.groundAmbient, lighting.groundAmbient);
    SetVec3(su_.cameraPos, view.position);
    bool sky = camera.clearFlags == Camera::ClearFlags::Skybox;
    // Distant surfaces fade into what is drawn behind them: the sky's horizon or the clear colour.
    SetColor3(su_.fogColor, sky ? lighting.horizon : camera.backgroundColor);
    glUniform2f(su_.fogRange, lighting.fogStart, lighting.fogEnd);
    glUniform1f(su_.glowPerEmission, bloom.glowPerEmission);
    // Without the glow around it a white core would only look pale.
    glUniform1f(su_.coreWhite, glowed_ ? bloom.coreWhite : 0.0f);
    glUniform1f(su_.shadowOn, shadowActive_ ? 1.0f : 0.0f);
    // The shadow sampler always has its depth texture (or none), never another pass's colour target.
    state_.BindTexture(1, shadowActive_ ? shadowTexture_ : 0);
    if (shadowActive_) {
        glUniformMatrix4fv(su_.shadowMatrix, 1, GL_FALSE, lightViewProj.m);
        // One texel in texture coordinates, where the whole map measures 1.
        float texel = 1.0f / static_cast<float>(shadowTargetSize_);
        glUniform2f(su_.shadowTexel, texel, texel);
        // About one and a half shadow texels along the normal keeps lit faces from shadowing themselves.
        glUniform1f(su_.shadowBias, 3.0f * lighting.shadowRadius * texel);
    }
}

void GlRenderer::DrawSurfaces() {
    // The depth written here hides world canvases, transparent surfaces and effects drawn later.
    state_.Depth(true, true);
    state_.Cull(true);
    state_.SetBlend(GlState::Blend::Off);
    state_.UseProgram(surfaceProgram_);
    meshes_.DrawPass(GlMeshes::kMainPass);
}

void GlRenderer::DrawTransparent() {
    if (!meshes_.HasInstances(GlMeshes::kTransparentPass))
        return;
    // Depth is tested but not written, so a transparent surface does not cut away one blended
    // after it.
    state_.Depth(true, false);
    state_.Cull(true);
    state_.SetBlend(GlState::Blend::Alpha);
    state_.UseProgram(surfaceProgram_);
    meshes_.DrawPass(GlMeshes::kTransparentPass);
}

void GlRenderer::Render(const Camera* camera, int width, int height) {
    state_.Forget();
    // Counted even when nothing is drawn. The caches measure the age of their entries by it.
    ++frameIndex_;
    glowed_ = false;
    std::fill(std::begin(glowPixels_), std::end(glowPixels_), 0);
    if (!ready_) {
        counters_ = state_.counters();
        return;
    }
    sprites_.BeginFrame();
    const bool drawScene = camera && camera->transform();
    const RenderQuality& quality = RenderQuality::Current();
    GLint windowFboValue = 0;
    // Whatever framebuffer is bound on entry is treated as the window, since some platforms do not
    // use 0 for it.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &windowFboValue);
    const auto windowFbo = static_cast<GLuint>(windowFboValue);
    // State every pass shares.
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);  // the view keeps the world's left-handed axes, so outward faces wind clockwise
    glCullFace(GL_BACK);
    // Only sets the amounts; DrawShadowMap switches the offset on for its own pass.
    glPolygonOffset(1.5f, 3.0f);
    // Clears obey the colour mask and the scissor, so both are reset before the first one.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    state_.NoScissor();
    Collect();
    if (!drawScene) {
        state_.BindFramebuffer(windowFbo);
        state_.Viewport(0, 0, width, height);
        // A depth clear needs depth writes on, even with the test off.
        state_.Depth(false, true);
        glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawOverlays(width, height);
        counters_ = state_.counters();
        return;
    }

    const float scale = quality.EffectiveRenderScale();
    // Rounded up and kept at 1 or more: 101 pixels at a scale of 0.5 become 51.
    int drawWidth = std::max(1, static_cast<int>(std::ceil(static_cast<float>(width) * scale)));
    int drawHeight = std::max(1, static_cast<int>(std::ceil(static_cast<float>(height) * scale)));
    const int samples = quality.EffectiveMsaa();
    // The window is drawn to directly when neither multisampling nor another size is wanted.
    // Without the target the picture falls back to the window's full size.
    const bool offWindow = (samples > 1 || drawWidth != width || drawHeight != height) &&
                           EnsureSceneTarget(drawWidth, drawHeight, samples);
    if (!offWindow) {
        drawWidth = width;
        drawHeight = height;
    }

    const Transform* ct = camera->transform();
    View view;
    view.viewProj = camera->projectionMatrix() * camera->worldToCameraMatrix();
    view.position = ct->position();
    view.forward = ct->forward();
    // The pixels that one unit covers at depth 1: a height of 1080 and a field of view of 60
    // degrees give about 935.
    view.focalPixels = 0.5f * static_cast<float>(drawHeight) /
                       std::max(std::tan(camera->fieldOfView * 0.5f * Mathf::Deg2Rad), 1e-4f);
    view.width = static_cast<float>(drawWidth);
    view.height = static_cast<float>(drawHeight);
    MakePlanes(view.viewProj, view.planes);

    SetShadowMapResolution(ShadowMapSideFor(quality.mainLightShadowmapResolution, drawWidth, drawHeight));
    // When the map cannot be made, the frame is drawn without shadows.
    shadowActive_ = shadowResolution_ > 0 && EnsureShadowTarget();
    Matrix4x4 lightViewProj;
    View shadowView;
    float shadowTexelsPerUnit = 0.0f;
    if (shadowActive_) {
        lightViewProj = LightViewProjection(*camera);
        shadowView.viewProj = lightViewProj;
        MakePlanes(lightViewProj, shadowView.planes);
        // A side of 2048 over a radius of 32 gives 32 texels per unit.
        shadowTexelsPerUnit = static_cast<float>(shadowTargetSize_) / (2.0f * lighting.shadowRadius);
    }
    const Bloom* bloomComponent = camera->GetComponent<Bloom>();
    // A Bloom component on the camera replaces the renderer's own settings entirely.
    const Bloom::Settings& bloom = bloomComponent ? bloomComponent->settings : defaultBloom;
    // AddSurface reads this flag, so it has to be set before the surfaces are gathered.
    gatherGlow_ = bloom.Active();
    GatherSurfaces(view, shadowActive_ ? &shadowView : nullptr, shadowTexelsPerUnit);

    // The passes the picture reads come first: the glow's sources, then the shadow map and the glow's blur,
    // which share one framebuffer where they can (each framebuffer drawn costs a software rasterizer a
    // round of its threads).
    // A pass that would draw what its target holds already (nothing in it moved: the drawing phase) is
    // left as it is.
    bool glowKept = false;
    if (gatherGlow_ && anyGlow_) {
        GatherGlow();
        // This also remembers the new stream and key, so the sources must be drawn right after a
        // false answer.
        glowKept = GlowUnchanged(view, bloom, drawWidth, drawHeight);
        glowed_ = glowKept || DrawGlowSources(view, bloom, drawWidth, drawHeight);
    }
    // GlowUnchanged may already have remembered a picture that was then not drawn, and the next
    // frame must not take it for valid.
    if (!glowed_)
        meshes_.Forget(GlMeshes::kGlowPass);
    // Decided before the shadow map is drawn, so that attaching the levels does not come between
    // the shadow pass and the blur.
    const bool glowInShadowTarget = glowed_ && ShareShadowTargetWithGlow();
    if (shadowActive_ && !ShadowUnchanged(lightViewProj))
        DrawShadowMap(lightViewProj);
    if (!shadowActive_)
        meshes_.Forget(GlMeshes::kShadowPass);
    // Skipped when the glow was kept, as the levels still hold the blurred result.
    if (glowed_ && !glowKept)
        bloom_.Blur(bloom, state_, glowInShadowTarget ? shadowFbo_ : 0);

    state_.BindFramebuffer(offWindow ? sceneFbo_ : windowFbo);
    const Color bg = camera->backgroundColor;
    // Depth writes have to be on for the clear below to reach the depth buffer.
    state_.Depth(true, true);
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    AwaitEarlierPasses(camera->clearFlags == Camera::ClearFlags::Skybox);
    state_.Viewport(0, 0, drawWidth, drawHeight);

    DrawBackground(*camera);
    // Camera-plane canvases lie behind every 3D object: drawn first, without depth.
    state_.Depth(false, false);
    state_.Cull(false);
    DrawCanvases(Canvas::RenderMode::ScreenSpaceCamera, view.viewProj);
    SetFrameUniforms(*camera, view, lightViewProj, bloom);
    DrawSurfaces();
    // World canvases are hidden by surfaces in front of them but leave no depth of their own.
    state_.Depth(true, false);
    state_.Cull(false);
    DrawCanvases(Canvas::RenderMode::WorldSpace, view.viewProj);
    DrawTransparent();
    DrawEffects(view, *ct);
    // The glow over the whole world, trails included, where it reaches; the overlays stay clear of it.
    if (glowed_) {
        // The blur carries light beyond the sources, so the area grows by its reach, rounded
        // outward and cut to the picture: 100..200 with a reach of 30 becomes 70..230.
        const float reach = static_cast<float>(bloom_.ReachPixels(bloom));
        glowPixels_[0] = static_cast<int>(std::max(std::floor(glowArea_.x0 - reach), 0.0f));
        glowPixels_[1] = static_cast<int>(std::max(std::floor(glowArea_.y0 - reach), 0.0f));
        glowPixels_[2] = static_cast<int>(std::min(std::ceil(glowArea_.x1 + reach), view.width));
        glowPixels_[3] = static_cast<int>(std::min(std::ceil(glowArea_.y1 + reach), view.height));
        bloom_.Composite(bloom, state_, glowPixels_[0], glowPixels_[1], glowPixels_[2], glowPixels_[3]);
    }

    if (offWindow) {
        // A multisampled picture must be resolved at its own size before it can be stretched, so
        // this takes two copies.
        if (samples > 1 && textureFbo_ != sceneFbo_)
            state_.BlitColor(sceneFbo_, drawWidth, drawHeight, textureFbo_, drawWidth, drawHeight);
        state_.BlitColor(textureFbo_, drawWidth, drawHeight, windowFbo, width, height);
        // The overlays are drawn after the stretch, so they keep the window's full resolution at
        // any render scale.
        state_.BindFramebuffer(windowFbo);
    }
    DrawOverlays(width, height);
    state_.SetBlend(GlState::Blend::Off);
    state_.Depth(true, true);
    state_.BindVertexArray(0);
    // Dropped only now, because the frame's item lists point into these meshes.
    meshes_.ReleaseStale(frameIndex_);
    ReleaseStaleDrawables();
    counters_ = state_.counters();
}

bool GlRenderer::EnsureSceneTarget(int width, int height, int samples) {
    // A failure counts for the sample count and not for the size, so resizing the window does not
    // try again but another sample count does.
    if (targetFailed_ && targetSamples_ == samples)
        return false;
    if (sceneFbo_ && targetWidth_ == width && targetHeight_ == height && targetSamples_ == samples)
        return true;
    // Unbound first, so the objects about to be deleted are not in use.
    state_.BindFramebuffer(0);
    state_.BindTexture(0, 0);
    ReleaseSceneTarget();
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    const int useSamples = std::min(samples, std::max(1, static_cast<int>(maxSamples)));
    // Attaches to whichever framebuffer is bound at the time of the call. A sample count of 0 asks
    // GL for ordinary single-sampled storage.
    auto depthBuffer = [&](int n) {
        glGenRenderbuffers(1, &sceneDepth_);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, n > 1 ? n : 0, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
    };
    // The texture the glow pass and the stretch to the window read.
    glGenTextures(1, &sceneTexture_);
    state_.BindTexture(0, sceneTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    state_.BindTexture(0, 0);
    glGenFramebuffers(1, &textureFbo_);
    state_.BindFramebuffer(textureFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneTexture_, 0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (useSamples > 1) {
        // Multisampled pixels are drawn apart and resolved into the texture.
        glGenFramebuffers(1, &sceneFbo_);
        state_.BindFramebuffer(sceneFbo_);
        glGenRenderbuffers(1, &sceneColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneColor_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, useSamples, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor_);
        depthBuffer(useSamples);
    } else {
        // Both names mean the same framebuffer here, and ReleaseSceneTarget relies on comparing
        // them to delete it once.
        sceneFbo_ = textureFbo_;
        depthBuffer(1);
    }
    // Checks the framebuffer that is drawn into, now that it has its depth buffer.
    ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    state_.BindFramebuffer(0);
    // Keeps the count asked for, not the one used. With 16 asked and 8 supported, storing 8 would
    // never match the next request and would rebuild the target every frame.
    targetSamples_ = samples;
    if (!ok) {
        Log::Errorf("GlRenderer: no {}x{} target with {} samples; drawing straight to the window", width,
                    height, samples);
        ReleaseSceneTarget();
        // Set again because the release has just zeroed it, and the early return at the top
        // compares it.
        targetSamples_ = samples;
        targetFailed_ = true;
        return false;
    }
    targetFailed_ = false;
    targetWidth_ = width;
    targetHeight_ = height;
    return true;
}

void GlRenderer::ReleaseSceneTarget() {
    // Without multisampling this is the texture's framebuffer, which is deleted below.
    if (sceneFbo_ && sceneFbo_ != textureFbo_)
        glDeleteFramebuffers(1, &sceneFbo_);
    if (textureFbo_)
        glDeleteFramebuffers(1, &textureFbo_);
    sceneFbo_ = textureFbo_ = 0;
    for (GLuint* r : {&sceneColor_, &sceneDepth_}) {
        if (*r)
            glDeleteRenderbuffers(1, r);
        *r = 0;
    }
    if (sceneTexture_)
        glDeleteTextures(1, &sceneTexture_);
    sceneTexture_ = 0;
    targetWidth_ = targetHeight_ = targetSamples_ = 0;
}

int GlRenderer::ShadowMapSideFor(int requested, int drawWidth, int drawHeight) {
    if (requested <= 0)
        return 0;
    // Doubles until the side covers the picture's longer edge or the requested size: 1280 by 720
    // with 4096 requested gives 2048, and with 1024 requested gives 1024. The final minimum
    // matters for requests that are not powers of two, so 1000 stays 1000.
    int side = 64;
    while (side < std::max(drawWidth, drawHeight) && side < requested)
        side *= 2;
    return std::min(side, requested);
}

void GlRenderer::SetShadowMapResolution(int pixels) {
    int r = pixels <= 0 ? 0 : std::clamp(pixels, 64, 8192);
    // A new size deserves a new try after an earlier failure.
    if (r != shadowResolution_)
        shadowFailed_ = false;
    shadowResolution_ = r;
}

bool GlRenderer::EnsureShadowTarget() {
    if (shadowFailed_)
        return false;
    if (shadowFbo_ && shadowTargetSize_ == shadowResolution_)
        return true;
    state_.BindFramebuffer(0);
    state_.BindTexture(1, 0);
    // Also makes the shadow and glow passes be drawn again, since the new texture starts without a
    // picture.
    ReleaseShadowTarget();
    glGenTextures(1, &shadowTexture_);
    state_.BindTexture(1, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowResolution_, shadowResolution_, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Linear filtering together with the comparison mode below blends the results of the
    // comparisons, not the depths.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A lookup returns how far the reference passes the test against the stored depth, which is
    // what a shadow sampler in the shader expects.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    state_.BindFramebuffer(shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    GLenum none = GL_NONE;
    // With depth alone there is no colour attachment to draw to or read from, and desktop GL may
    // call the framebuffer incomplete unless both are set to none.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    state_.BindFramebuffer(0);
    state_.BindTexture(1, 0);
    if (!complete) {
        Log::Errorf("GlRenderer: a {}x{} shadow map is not supported; drawing without shadows",
                    shadowResolution_, shadowResolution_);
        ReleaseShadowTarget();
        // Holds until SetShadowMapResolution gets a different size.
        shadowFailed_ = true;
        return false;
    }
    // Recorded only on success. The matrices and texel sizes are computed from this value, not
    // from the requested one.
    shadowTargetSize_ = shadowResolution_;
    return true;
}

void GlRenderer::ReleaseShadowTarget() {
    meshes_.Forget(GlMeshes::kShadowPass);
    meshes_.Forget(GlMeshes::kGlowPass);  // its levels may have shared the framebuffer
    if (shadowFbo_)
        glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTexture_)
        glDeleteTextures(1, &shadowTexture_);
    shadowFbo_ = shadowTexture_ = 0;
    shadowTargetSize_ = 0;
    // The attachment went with the framebuffer, so a new one starts unshared and may try sharing
    // again.
    sharedGeneration_ = -1;
    shareFailed_ = false;
}

Matrix4x4 GlRenderer::LightViewProjection(const Camera& camera) const {
    const Transform* ct = camera.transform();
    Vec3 toLight = lighting.directionToLight.Normalized();
    // A light from almost straight above is nearly parallel to up, which would leave the roll
    // undefined, so forward takes its place.
    Quat rotation = Quat::LookRotation(-toLight, std::fabs(toLight.y) > 0.99f ? Vec3::Forward() : Vec3::Up());
    // The map is centred ahead of the camera, so more of it covers what is in view.
    Vec3 focus = ct->position() + ct->forward() * lighting.shadowFocusDistance;
    // Whole shadow texels only, so shadows hold still while the camera glides.
    float r = lighting.shadowRadius;
    // A radius of 32 and a side of 2048 make a texel 0.03125 units wide.
    float texel = 2.0f * r / static_cast<float>(std::max(shadowTargetSize_, 1));
    // Rounded in the light's own axes, which run along the map's rows and columns. With that
    // texel, 1.01 becomes 1.0 and stays there until the focus passes the next step. The depth
    // along the light is left as it is.
    Vec3 local = rotation.Inverse() * focus;
    local.x = std::floor(local.x / texel) * texel;
    local.y = std::floor(local.y / texel) * texel;
    focus = rotation * local;
    // A radius of 32 gives 148 units of depth. The eye sits half of that from the focus toward the
    // light, so casters on both sides of the focus are covered.
    float depth = 4.0f * r + 20.0f;
    Vec3 eye = focus + toLight * (0.5f * depth);
    return Matrix4x4::Orthographic(r, r, 0.0f, depth) * Matrix4x4::View(eye, rotation);
}

void GlRenderer::DrawShadowMap(const Matrix4x4& lightViewProj) {
    state_.BindFramebuffer(shadowFbo_);
    state_.Viewport(0, 0, shadowTargetSize_, shadowTargetSize_);
    // Depth writes have to be on before the clear. The clear leaves colour alone, because the
    // glow's levels may be attached.
    state_.Depth(true, true);
    glClear(GL_DEPTH_BUFFER_BIT);
    state_.SetBlend(GlState::Blend::Off);
    state_.Cull(true);
    // Pushes the stored depths slightly away from the light, so that lit faces do not shadow
    // themselves.
    state_.PolygonOffset(true);
    // Depth alone, also where the glow's levels share the framebuffer.
    state_.ColorWrites(false);
    state_.UseProgram(depthProgram_);
    glUniformMatrix4fv(depthViewProj_, 1, GL_FALSE, lightViewProj.m);
    meshes_.DrawPass(GlMeshes::kShadowPass);
    // Both settings are put back, or the passes that follow would be offset and write no colour.
    state_.PolygonOffset(false);
    state_.ColorWrites(true);
}
