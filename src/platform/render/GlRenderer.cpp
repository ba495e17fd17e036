#include "platform/render/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/GlApi.h"
#include "platform/render/GlProgram.h"
#include "platform/render/GlShaders.h"
#include "platform/render/IDrawableMesh.h"
#include "platform/render/LineRenderer.h"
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

// Rotation columns divided by the scale: turns object-space normals into world space for any axis scale.
void NormalMatrix(const Quat& rotation, const Vec3& scale, float out[9]) {
    const Vec3 axes[3] = {rotation * Vec3::Right(), rotation * Vec3::Up(), rotation * Vec3::Forward()};
    for (int c = 0; c < 3; ++c) {
        float s = scale[c];
        float inv = std::fabs(s) > 1e-6f ? 1.0f / s : 1e6f;
        out[c * 3 + 0] = axes[c].x * inv;
        out[c * 3 + 1] = axes[c].y * inv;
        out[c * 3 + 2] = axes[c].z * inv;
    }
}

}  // namespace

GlRenderer::~GlRenderer() {
    // The GL objects go with the context; Shutdown frees them while it is still current.
}

GlRenderer::GpuMesh GlRenderer::CreateMeshBuffers() {
    GpuMesh g;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    glBindVertexArray(0);
    return g;
}

GlRenderer::GpuMesh GlRenderer::Upload(const PrimitiveMesh& mesh) {
    GpuMesh g = CreateMeshBuffers();
    glBindVertexArray(g.vao);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    g.indexCount = static_cast<int>(mesh.indices.size());
    return g;
}

void GlRenderer::UploadDynamic(const Mesh& mesh, DynamicMesh& d) {
    const auto& v = mesh.vertices();
    const auto& n = mesh.normals();
    bool normals = n.size() == v.size();
    meshScratch_.clear();
    for (size_t i = 0; i < v.size(); ++i)
        meshScratch_.push_back({v[i], normals ? n[i] : Vec3{}});
    glBindVertexArray(d.gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, d.gpu.vbo);
    size_t vbytes = meshScratch_.size() * sizeof(MeshVertex);
    if (vbytes > d.vertexBytes) {
        d.vertexBytes = std::max(vbytes, d.vertexBytes * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vertexBytes), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), meshScratch_.data());
    const auto& t = mesh.triangles();
    size_t ibytes = t.size() * sizeof(std::uint32_t);
    if (ibytes > d.indexBytes) {
        d.indexBytes = std::max(ibytes, d.indexBytes * 2);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.indexBytes), nullptr,
                     GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), t.data());
    glBindVertexArray(0);
    d.gpu.indexCount = static_cast<int>(t.size());
    d.version = mesh.version();
}

const GlRenderer::GpuMesh* GlRenderer::DynamicMeshFor(const Mesh& mesh) {
    if (mesh.triangles().empty() || mesh.vertices().empty())
        return nullptr;
    auto it = dynamicMeshes_.find(mesh.id());
    if (it == dynamicMeshes_.end()) {
        DynamicMesh d;
        d.gpu = CreateMeshBuffers();
        d.version = mesh.version() + 1;  // not yet uploaded
        it = dynamicMeshes_.emplace(mesh.id(), d).first;
    }
    DynamicMesh& d = it->second;
    if (d.version != mesh.version())
        UploadDynamic(mesh, d);
    d.lastUsedFrame = frameIndex_;
    return &d.gpu;
}

void GlRenderer::ReleaseStaleMeshes() {
    constexpr int kKeepFrames = 120;
    for (auto it = dynamicMeshes_.begin(); it != dynamicMeshes_.end();) {
        if (frameIndex_ - it->second.lastUsedFrame > kKeepFrames) {
            Release(it->second.gpu);
            it = dynamicMeshes_.erase(it);
        } else {
            ++it;
        }
    }
}

void GlRenderer::Release(GpuMesh& g) {
    if (g.vao)
        glDeleteVertexArrays(1, &g.vao);
    if (g.vbo)
        glDeleteBuffers(1, &g.vbo);
    if (g.ibo)
        glDeleteBuffers(1, &g.ibo);
    g = {};
}

bool GlRenderer::Init() {
    if (ready_)
        return true;
    surfaceProgram_ = GlProgram::Link(GlShaders::kSurfaceVertex, GlShaders::kSurfaceFragment, "surface");
    skyProgram_ = GlProgram::Link(GlShaders::kSkyVertex, GlShaders::kSkyFragment, "sky");
    lineProgram_ = GlProgram::Link(GlShaders::kLineVertex, GlShaders::kLineFragment, "line");
    depthProgram_ = GlProgram::Link(GlShaders::kDepthVertex, GlShaders::kDepthFragment, "depth");
    if (!surfaceProgram_ || !skyProgram_ || !lineProgram_ || !depthProgram_ || !sprites_.Init()) {
        Shutdown();
        return false;
    }
    auto u = [](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
    GLuint s = surfaceProgram_;
    su_ = {u(s, "uModel"),        u(s, "uViewProj"),   u(s, "uNormalMatrix"), u(s, "uHaloStrength"),
           u(s, "uColor"),        u(s, "uEmission"),   u(s, "uSmoothness"),   u(s, "uMode"),
           u(s, "uLightDir"),     u(s, "uLightColor"), u(s, "uSkyAmbient"),   u(s, "uGroundAmbient"),
           u(s, "uCameraPos"),    u(s, "uFogColor"),   u(s, "uFogRange"),     u(s, "uShadowMap"),
           u(s, "uShadowMatrix"), u(s, "uShadowOn"),   u(s, "uShadowTexel"),  u(s, "uShadowBias")};
    glUseProgram(surfaceProgram_);
    glUniform1i(su_.shadowMap, 1);  // texture unit 1
    glUseProgram(0);
    depthModel_ = u(depthProgram_, "uModel");
    depthViewProj_ = u(depthProgram_, "uViewProj");
    GLuint k = skyProgram_;
    sky_ = {u(k, "uRight"),  u(k, "uUp"),      u(k, "uForward"), u(k, "uTanHalf"),
            u(k, "uZenith"), u(k, "uHorizon"), u(k, "uGround")};
    lineViewProj_ = u(lineProgram_, "uViewProj");
    lineEmission_ = u(lineProgram_, "uEmission");

    box_ = Upload(PrimitiveMesh::Box());
    sphere_ = Upload(PrimitiveMesh::Sphere());
    cylinder_ = Upload(PrimitiveMesh::Cylinder());
    crystal_ = Upload(PrimitiveMesh::Crystal());
    quad_ = Upload(PrimitiveMesh::Quad());
    glGenVertexArrays(1, &emptyVao_);
    glGenVertexArrays(1, &lineVao_);
    glGenBuffers(1, &lineVbo_);
    glBindVertexArray(lineVao_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                          reinterpret_cast<const void*>(offsetof(LineVertex, color)));
    glBindVertexArray(0);
    ready_ = true;
    return true;
}

void GlRenderer::Shutdown() {
    ReleaseShadowTarget();
    ReleaseSceneTarget();
    for (GLuint* p : {&surfaceProgram_, &skyProgram_, &lineProgram_, &depthProgram_}) {
        if (*p)
            glDeleteProgram(*p);
        *p = 0;
    }
    for (GpuMesh* m : {&box_, &sphere_, &cylinder_, &quad_, &crystal_})
        Release(*m);
    for (auto& [key, m] : capsules_)
        Release(m);
    capsules_.clear();
    for (auto& [key, d] : dynamicMeshes_)
        Release(d.gpu);
    dynamicMeshes_.clear();
    ReleaseStaleDrawables(true);
    sprites_.Shutdown();
    if (emptyVao_)
        glDeleteVertexArrays(1, &emptyVao_);
    if (lineVao_)
        glDeleteVertexArrays(1, &lineVao_);
    if (lineVbo_)
        glDeleteBuffers(1, &lineVbo_);
    emptyVao_ = lineVao_ = lineVbo_ = 0;
    lineVboCapacity_ = 0;
    ready_ = false;
}

const GlRenderer::GpuMesh* GlRenderer::MeshFor(const MeshRenderer& r, Vec3& scale) {
    PrimitiveMesh::Shape shape = PrimitiveMesh::Shape::Box;
    if (!PrimitiveMesh::ShapeFromName(r.mesh, shape)) {
        if (std::find(unknownMeshes_.begin(), unknownMeshes_.end(), r.mesh) == unknownMeshes_.end()) {
            unknownMeshes_.push_back(r.mesh);
            Log::Errorf("GlRenderer: unknown mesh '{}' on '{}'; drawing a box", r.mesh, r.gameObject()->name);
        }
    }
    const Vec3& s = r.size;
    switch (shape) {
        case PrimitiveMesh::Shape::Box:
            scale = s;
            return &box_;
        case PrimitiveMesh::Shape::Sphere:
            scale = {s.x, s.x, s.x};
            return &sphere_;
        case PrimitiveMesh::Shape::Cylinder:
            scale = {s.x, s.y, s.x};
            return &cylinder_;
        case PrimitiveMesh::Shape::Crystal:
            scale = {s.x, s.y, s.x};
            return &crystal_;
        case PrimitiveMesh::Shape::Quad:
            scale = {s.x, s.y, 1.0f};
            return &quad_;
        case PrimitiveMesh::Shape::Capsule: {
            scale = {s.x, s.x, s.x};
            float ratio = s.x > 1e-6f ? std::max(s.y / s.x, 1.0f) : 1.0f;
            int key = static_cast<int>(std::lround(std::min(ratio, 100.0f) * 100.0f));
            auto it = capsules_.find(key);
            if (it == capsules_.end()) {
                it = capsules_.emplace(key, Upload(PrimitiveMesh::Capsule(static_cast<float>(key) / 100.0f)))
                         .first;
            }
            return &it->second;
        }
    }
    scale = s;
    return &box_;
}

void GlRenderer::AddMesh(const MeshRenderer& r, const Vec3& cameraPos, const Vec3& cameraForward) {
    if (!r.enabled)
        return;
    Vec3 scale{1, 1, 1};
    Vec3 offset = r.offset;
    const GpuMesh* mesh = nullptr;
    const MeshFilter* filter = r.GetComponent<MeshFilter>();
    bool built = filter && filter->sharedMesh;
    if (built) {
        // A built mesh is drawn as it is, in the object's space.
        mesh = DynamicMeshFor(*filter->sharedMesh);
        offset = Vec3{};
        if (!mesh)
            return;
    } else {
        mesh = MeshFor(r, scale);
    }
    const Transform* t = r.transform();
    Vec3 position = t->position();
    Quat rotation = t->rotation();
    Vec3 lossy = t->lossyScale();
    DrawItem item;
    item.renderer = &r;
    MaterialPtr m = r.sharedMaterial();
    item.material = m ? m.get() : Material::Fallback().get();
    item.model =
        Matrix4x4::TRS(position, rotation, lossy) * Matrix4x4::Translate(offset) * Matrix4x4::Scale(scale);
    Vec3 full = Vec3::Scale(lossy, scale);
    NormalMatrix(rotation, full, item.normalMatrix);
    item.worldSize = {std::fabs(full.x), std::fabs(full.y), std::fabs(full.z)};
    item.mesh = mesh;
    item.halo = !built;
    item.depth = Vec3::Dot(item.model.Column(3) - cameraPos, cameraForward);
    if (item.material->transparent) {
        transparent_.push_back(item);
    } else if (item.material->emission > 0.0f) {
        emissive_.push_back(item);
    } else {
        opaque_.push_back(item);
    }
}

void GlRenderer::Collect(const Vec3& cameraPos, const Vec3& cameraForward) {
    opaque_.clear();
    emissive_.clear();
    transparent_.clear();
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
    for (const MeshRenderer* r : meshRenderers_)
        AddMesh(*r, cameraPos, cameraForward);
    // Far to near, so blending sees what lies behind; the sorting order decides first.
    std::sort(transparent_.begin(), transparent_.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.renderer->sortingOrder != b.renderer->sortingOrder)
            return a.renderer->sortingOrder < b.renderer->sortingOrder;
        return a.depth > b.depth;
    });
    // Lines by sorting order, keeping scene order among equals (insertion sort: stable, no allocation).
    for (size_t i = 1; i < lineRenderers_.size(); ++i) {
        LineRenderer* x = lineRenderers_[i];
        size_t j = i;
        for (; j > 0 && lineRenderers_[j - 1]->sortingOrder > x->sortingOrder; --j) {
            lineRenderers_[j] = lineRenderers_[j - 1];
        }
        lineRenderers_[j] = x;
    }
    SortCanvases();
}

void GlRenderer::SortCanvases() {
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
    if (!obj || obj->IsDestroyed() || !obj->activeSelf())
        return;
    for (const auto& c : obj->components()) {
        if (!c->IsDestroyed())
            CollectComponent(c.get());
    }
    for (Transform* child : obj->transform()->children())
        CollectObject(child->gameObject());
}

void GlRenderer::CollectComponent(Component* c) {
    if (auto* m = dynamic_cast<MeshRenderer*>(c)) {
        meshRenderers_.push_back(m);
    } else if (auto* l = dynamic_cast<LineRenderer*>(c)) {
        lineRenderers_.push_back(l);
    } else if (auto* p = dynamic_cast<ParticleSystem*>(c)) {
        particleSystems_.push_back(p);
    } else if (auto* canvas = dynamic_cast<Canvas*>(c)) {
        if (canvas->enabled)
            canvases_.push_back(canvas);
    } else if (auto* d = dynamic_cast<IDrawableMesh*>(c)) {
        drawableMeshes_.push_back(d);
    }
}

void GlRenderer::DrawCanvases(Canvas::RenderMode mode, const Matrix4x4& matrix) {
    bool begun = false;
    for (Canvas* canvas : canvases_) {
        if (canvas->renderMode != mode)
            continue;
        canvasBatcher_.Build(*canvas, uiVertices_);
        if (uiVertices_.empty())
            continue;
        if (!begun) {
            sprites_.Begin();
            begun = true;
        }
        drawCalls_ += sprites_.Draw(uiVertices_, matrix, GlSpriteBatch::Blend::Alpha);
    }
}

void GlRenderer::DrawOverlays(int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    float w = static_cast<float>(std::max(width, 1));
    float h = static_cast<float>(std::max(height, 1));
    Matrix4x4 pixels =
        Matrix4x4::Scale({2.0f / w, 2.0f / h, 1.0f}) * Matrix4x4::Translate({-w * 0.5f, -h * 0.5f, 0});
    DrawCanvases(Canvas::RenderMode::ScreenSpaceOverlay, pixels);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

GlRenderer::DrawableBuffer& GlRenderer::DrawableBufferFor(const IDrawableMesh& mesh) {
    for (DrawableBuffer& b : drawableBuffers_) {
        if (b.key == &mesh)
            return b;
    }
    DrawableBuffer b;
    b.key = &mesh;
    b.version = mesh.DrawVersion() + 1;  // not yet uploaded
    glGenVertexArrays(1, &b.vao);
    glGenBuffers(1, &b.vbo);
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    GlSpriteBatch::DescribeVertices();
    glBindVertexArray(0);
    drawableBuffers_.push_back(b);
    return drawableBuffers_.back();
}

void GlRenderer::UploadDrawable(const IDrawableMesh& mesh, const Color& color, DrawableBuffer& b) {
    const std::vector<Vec3>& v = mesh.DrawVertices();
    const std::vector<int>& idx = mesh.DrawIndices();
    const int section = mesh.DrawSectionSize();
    const int sections = section > 0 ? (static_cast<int>(v.size()) + section - 1) / section : 0;
    const Sprite& white = UiAtlas::Get().white();
    const float u = (white.u0 + white.u1) * 0.5f, vv = (white.v0 + white.v1) * 0.5f;
    uiVertices_.clear();
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        for (size_t k = 0; k < 3; ++k) {
            int n = idx[i + k];
            if (n < 0 || n >= static_cast<int>(v.size()))
                break;
            float fade =
                sections > 1 ? static_cast<float>(n / section) / static_cast<float>(sections - 1) : 1.0f;
            Color c = color;
            c.a *= fade;
            uiVertices_.push_back({v[static_cast<size_t>(n)], u, vv, c});
        }
    }
    uiVertices_.resize(uiVertices_.size() / 3 * 3);
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    size_t bytes = uiVertices_.size() * sizeof(UiVertex);
    if (bytes > b.capacity) {
        b.capacity = std::max(bytes, b.capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes > 0)
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), uiVertices_.data());
    b.count = static_cast<int>(uiVertices_.size());
    b.version = mesh.DrawVersion();
    b.color = color;
}

void GlRenderer::DrawDrawableMeshes(const Matrix4x4& viewProj) {
    bool begun = false;
    for (const IDrawableMesh* mesh : drawableMeshes_) {
        const Transform* t = mesh->DrawTransform();
        if (!mesh->DrawEnabled() || !t || mesh->DrawIndices().empty())
            continue;
        const Material* m = mesh->DrawMaterial();
        Color base = m ? m->color : Color::White();
        float glow = m ? 1.0f + 0.5f * std::min(m->emission, 2.0f) : 1.0f;
        float k = lighting.trailStrength * glow;
        Color color{base.r * k, base.g * k, base.b * k, base.a};
        DrawableBuffer& b = DrawableBufferFor(*mesh);
        if (b.version != mesh->DrawVersion() || !(b.color == color))
            UploadDrawable(*mesh, color, b);
        b.lastUsedFrame = frameIndex_;
        if (b.count == 0)
            continue;
        if (!begun) {
            sprites_.Begin();
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            // Two-sided meshes list each triangle in both windings: culling draws each exactly once.
            glEnable(GL_CULL_FACE);
            begun = true;
        }
        Matrix4x4 mvp = viewProj * Matrix4x4::TRS(t->position(), t->rotation(), t->lossyScale());
        glUniformMatrix4fv(sprites_.matrixLocation(), 1, GL_FALSE, mvp.m);
        glBindVertexArray(b.vao);
        glDrawArrays(GL_TRIANGLES, 0, b.count);
        ++drawCalls_;
    }
    glDisable(GL_CULL_FACE);
}

void GlRenderer::ReleaseStaleDrawables(bool all) {
    constexpr int kKeepFrames = 120;
    std::erase_if(drawableBuffers_, [&](DrawableBuffer& b) {
        if (!all && frameIndex_ - b.lastUsedFrame <= kKeepFrames)
            return false;
        glDeleteVertexArrays(1, &b.vao);
        glDeleteBuffers(1, &b.vbo);
        return true;
    });
}

void GlRenderer::DrawParticles(const Matrix4x4& viewProj, const Transform& camera) {
    additive_.clear();
    blended_.clear();
    const Vec3 right = camera.right();
    const Vec3 up = camera.up();
    const Sprite* glow = UiAtlas::Get().FindSprite("Glow");
    const Sprite& s = glow ? *glow : UiAtlas::Get().white();
    for (const ParticleSystem* system : particleSystems_) {
        if (!system->isPlaying())
            continue;
        particles_.clear();
        system->CollectParticles(particles_);
        UiVertexList& out = system->additive ? additive_ : blended_;
        for (const ParticleSystem::Particle& p : particles_) {
            Vec3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
            const UiVertex a{p.position - r - u, s.u0, s.v0, p.color},
                b{p.position + r - u, s.u1, s.v0, p.color}, c{p.position + r + u, s.u1, s.v1, p.color},
                d{p.position - r + u, s.u0, s.v1, p.color};
            for (const UiVertex& v : {a, b, c, a, c, d})
                out.push_back(v);
        }
    }
    if (additive_.empty() && blended_.empty())
        return;
    sprites_.Begin();
    drawCalls_ += sprites_.Draw(blended_, viewProj, GlSpriteBatch::Blend::Alpha);
    drawCalls_ += sprites_.Draw(additive_, viewProj, GlSpriteBatch::Blend::Additive);
}

void GlRenderer::DrawBackground(const Camera* camera) {
    if (!camera || camera->clearFlags != Camera::ClearFlags::Skybox)
        return;
    const Transform* t = camera->transform();
    float tanY = std::tan(camera->fieldOfView * 0.5f * Mathf::Deg2Rad);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);  // the full-screen triangle winds either way
    glUseProgram(skyProgram_);
    SetVec3(sky_.right, t->right());
    SetVec3(sky_.up, t->up());
    SetVec3(sky_.forward, t->forward());
    glUniform2f(sky_.tanHalf, tanY * camera->aspect(), tanY);
    SetColor3(sky_.zenith, lighting.zenith);
    SetColor3(sky_.horizon, lighting.horizon);
    SetColor3(sky_.ground, lighting.ground);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls_;
    glDepthMask(GL_TRUE);
}

void GlRenderer::SetFrameUniforms(const Camera& camera, const Matrix4x4& viewProj) {
    glUseProgram(surfaceProgram_);
    glUniformMatrix4fv(su_.viewProj, 1, GL_FALSE, viewProj.m);
    SetVec3(su_.lightDir, lighting.directionToLight.Normalized());
    SetColor3(su_.lightColor, lighting.lightColor);
    SetColor3(su_.skyAmbient, lighting.skyAmbient);
    SetColor3(su_.groundAmbient, lighting.groundAmbient);
    SetVec3(su_.cameraPos, camera.transform()->position());
    bool sky = camera.clearFlags == Camera::ClearFlags::Skybox;
    SetColor3(su_.fogColor, sky ? lighting.horizon : camera.backgroundColor);
    glUniform2f(su_.fogRange, lighting.fogStart, lighting.fogEnd);
}

void GlRenderer::DrawOne(const DrawItem& it, const Matrix4x4& model) {
    const Material& m = *it.material;
    glUniformMatrix4fv(su_.model, 1, GL_FALSE, model.m);
    glUniformMatrix3fv(su_.normalMatrix, 1, GL_FALSE, it.normalMatrix);
    glUniform4f(su_.color, m.color.r, m.color.g, m.color.b, m.color.a);
    glUniform1f(su_.emission, m.emission);
    glUniform1f(su_.smoothness, Mathf::Clamp01(m.smoothness));
    glBindVertexArray(it.mesh->vao);
    glDrawElements(GL_TRIANGLES, it.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
    ++drawCalls_;
}

void GlRenderer::DrawItems(const std::vector<DrawItem>& items, int mode) {
    if (items.empty())
        return;
    glUseProgram(surfaceProgram_);
    glUniform1i(su_.mode, mode);
    for (const DrawItem& it : items)
        DrawOne(it, it.model);
}

float GlRenderer::HaloDepthScale(float depth) const {
    if (lighting.haloReferenceDepth <= 0.0f)
        return 1.0f;
    return Mathf::Clamp(depth / lighting.haloReferenceDepth, lighting.haloMinScale, 1.0f);
}

void GlRenderer::DrawHalos() {
    if (emissive_.empty())
        return;
    glUseProgram(surfaceProgram_);
    glUniform1i(su_.mode, 2);
    for (int shell = 0; shell < Lighting::kHaloShells; ++shell) {
        for (const DrawItem& it : emissive_) {
            if (!it.halo)
                continue;
            const float width = lighting.haloWidths[shell] * HaloDepthScale(it.depth);
            float glow = std::min(it.material->emission, 2.0f);
            glUniform1f(su_.haloStrength, lighting.haloStrengths[shell] * glow);
            // Grow each axis by the same world width, however thin the mesh is along it.
            Vec3 grow;
            for (int k = 0; k < 3; ++k)
                grow[k] = 1.0f + 2.0f * width / std::max(it.worldSize[k], 1e-4f);
            DrawOne(it, it.model * Matrix4x4::Scale(grow));
        }
    }
}

void GlRenderer::DrawLines(const Matrix4x4& viewProj, const Vec3& cameraPos) {
    if (lineRenderers_.empty())
        return;
    glUseProgram(lineProgram_);
    glUniformMatrix4fv(lineViewProj_, 1, GL_FALSE, viewProj.m);
    glBindVertexArray(lineVao_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    for (const LineRenderer* line : lineRenderers_) {
        if (!line->enabled)
            continue;
        line->BuildRibbon(cameraPos, ribbon_);
        if (ribbon_.empty())
            continue;
        size_t bytes = ribbon_.size() * sizeof(LineVertex);
        if (bytes > lineVboCapacity_) {
            lineVboCapacity_ = std::max(bytes, lineVboCapacity_ * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineVboCapacity_), nullptr,
                         GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), ribbon_.data());
        glUniform1f(lineEmission_, line->sharedMaterial ? line->sharedMaterial->emission : 0.0f);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(ribbon_.size()));
        ++drawCalls_;
    }
}

void GlRenderer::Render(const Camera* camera, int width, int height) {
    drawCalls_ = 0;
    ++frameIndex_;
    bool drawScene = ready_ && camera && camera->transform();
    const RenderQuality& quality = RenderQuality::Current();
    SetShadowMapResolution(quality.mainLightShadowmapResolution);
    GLint windowFbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &windowFbo);
    float scale = quality.EffectiveRenderScale();
    int drawWidth = std::max(1, static_cast<int>(std::ceil(static_cast<float>(width) * scale)));
    int drawHeight = std::max(1, static_cast<int>(std::ceil(static_cast<float>(height) * scale)));
    int samples = quality.EffectiveMsaa();
    bool offWindow = drawScene && (samples > 1 || drawWidth != width || drawHeight != height) &&
                     EnsureSceneTarget(drawWidth, drawHeight, samples);
    if (!offWindow) {
        drawWidth = width;
        drawHeight = height;
    }
    shadowActive_ = false;
    Vec3 camPos, camForward;
    Matrix4x4 lightViewProj;
    if (ready_ && !drawScene)
        Collect(camPos, Vec3::Forward());  // overlays still show without a camera
    if (drawScene) {
        const Transform* ct = camera->transform();
        camPos = ct->position();
        camForward = ct->forward();
        Collect(camPos, camForward);
        if (shadowResolution_ > 0 && EnsureShadowTarget()) {
            lightViewProj = LightViewProjection(*camera);
            DrawShadowMap(lightViewProj);
            shadowActive_ = true;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, offWindow ? sceneFbo_ : static_cast<GLuint>(windowFbo));
    glViewport(0, 0, drawWidth, drawHeight);
    Color bg = camera ? camera->backgroundColor : Color(0.1f, 0.1f, 0.12f, 1);
    glDepthMask(GL_TRUE);
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!drawScene) {
        if (ready_)
            DrawOverlays(width, height);
        return;
    }

    Matrix4x4 viewProj = camera->projectionMatrix() * camera->worldToCameraMatrix();
    DrawBackground(camera);
    // Camera-plane canvases lie behind every 3D object: drawn first, without depth.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    DrawCanvases(Canvas::RenderMode::ScreenSpaceCamera, viewProj);
    glDepthMask(GL_TRUE);
    SetFrameUniforms(*camera, viewProj);
    glUniform1f(su_.shadowOn, shadowActive_ ? 1.0f : 0.0f);
    if (shadowActive_) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowTexture_);
        glActiveTexture(GL_TEXTURE0);
        glUniformMatrix4fv(su_.shadowMatrix, 1, GL_FALSE, lightViewProj.m);
        float texel = 1.0f / static_cast<float>(shadowTargetSize_);
        glUniform2f(su_.shadowTexel, texel, texel);
        // About one and a half shadow texels along the normal keeps lit faces from shadowing themselves.
        glUniform1f(su_.shadowBias, 3.0f * lighting.shadowRadius * texel);
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the view keeps the world's left-handed axes, so outward faces wind clockwise
    glDisable(GL_BLEND);
    DrawItems(opaque_, 0);
    DrawItems(emissive_, 1);

    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    DrawCanvases(Canvas::RenderMode::WorldSpace, viewProj);
    glEnable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawItems(transparent_, 0);
    glBlendFunc(GL_ONE, GL_ONE);
    DrawHalos();
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawLines(viewProj, camPos);
    DrawDrawableMeshes(viewProj);
    DrawParticles(viewProj, *camera->transform());

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    if (offWindow)
        ResolveSceneTarget(static_cast<GLuint>(windowFbo), width, height);
    DrawOverlays(width, height);
    ReleaseStaleMeshes();
    ReleaseStaleDrawables(false);
}

bool GlRenderer::EnsureSceneTarget(int width, int height, int samples) {
    if (targetFailed_ && targetSamples_ == samples)
        return false;
    if (sceneFbo_ && targetWidth_ == width && targetHeight_ == height && targetSamples_ == samples)
        return true;
    ReleaseSceneTarget();
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    int useSamples = std::min(samples, std::max(1, static_cast<int>(maxSamples)));
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    auto makeTarget = [&](GLuint& fbo, GLuint& color, GLuint* depth, int n) {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, n > 1 ? n : 0, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        if (depth) {
            glGenRenderbuffers(1, depth);
            glBindRenderbuffer(GL_RENDERBUFFER, *depth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, n > 1 ? n : 0, GL_DEPTH_COMPONENT24, width,
                                             height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, *depth);
        }
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    };
    bool ok = makeTarget(sceneFbo_, sceneColor_, &sceneDepth_, useSamples);
    // Multisampled pixels are resolved at their own size first; the stretch to the window follows.
    if (ok && useSamples > 1)
        ok = makeTarget(resolveFbo_, resolveColor_, nullptr, 1);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    targetSamples_ = samples;
    if (!ok) {
        Log::Errorf("GlRenderer: no {}x{} target with {} samples; drawing straight to the window", width,
                    height, samples);
        ReleaseSceneTarget();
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
    for (GLuint* f : {&sceneFbo_, &resolveFbo_}) {
        if (*f)
            glDeleteFramebuffers(1, f);
        *f = 0;
    }
    for (GLuint* r : {&sceneColor_, &sceneDepth_, &resolveColor_}) {
        if (*r)
            glDeleteRenderbuffers(1, r);
        *r = 0;
    }
    targetWidth_ = targetHeight_ = targetSamples_ = 0;
}

void GlRenderer::ResolveSceneTarget(unsigned windowFbo, int width, int height) {
    GLuint source = sceneFbo_;
    if (resolveFbo_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        glBlitFramebuffer(0, 0, targetWidth_, targetHeight_, 0, 0, targetWidth_, targetHeight_,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = resolveFbo_;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, windowFbo);
    bool same = targetWidth_ == width && targetHeight_ == height;
    glBlitFramebuffer(0, 0, targetWidth_, targetHeight_, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      same ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, windowFbo);
}

void GlRenderer::SetShadowMapResolution(int pixels) {
    int r = pixels <= 0 ? 0 : std::clamp(pixels, 64, 8192);
    if (r != shadowResolution_)
        shadowFailed_ = false;
    shadowResolution_ = r;
}

bool GlRenderer::EnsureShadowTarget() {
    if (shadowFailed_)
        return false;
    if (shadowFbo_ && shadowTargetSize_ == shadowResolution_)
        return true;
    ReleaseShadowTarget();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenTextures(1, &shadowTexture_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowResolution_, shadowResolution_, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glActiveTexture(GL_TEXTURE0);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!complete) {
        Log::Errorf("GlRenderer: a {}x{} shadow map is not supported; drawing without shadows",
                    shadowResolution_, shadowResolution_);
        ReleaseShadowTarget();
        shadowFailed_ = true;
        return false;
    }
    shadowTargetSize_ = shadowResolution_;
    return true;
}

void GlRenderer::ReleaseShadowTarget() {
    if (shadowFbo_)
        glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTexture_)
        glDeleteTextures(1, &shadowTexture_);
    shadowFbo_ = shadowTexture_ = 0;
    shadowTargetSize_ = 0;
}

Matrix4x4 GlRenderer::LightViewProjection(const Camera& camera) const {
    const Transform* ct = camera.transform();
    Vec3 toLight = lighting.directionToLight.Normalized();
    Quat rotation = Quat::LookRotation(-toLight, std::fabs(toLight.y) > 0.99f ? Vec3::Forward() : Vec3::Up());
    Vec3 focus = ct->position() + ct->forward() * lighting.shadowFocusDistance;
    // Whole shadow texels only, so shadows hold still while the camera glides.
    float r = lighting.shadowRadius;
    float texel = 2.0f * r / static_cast<float>(std::max(shadowTargetSize_, 1));
    Vec3 local = rotation.Inverse() * focus;
    local.x = std::floor(local.x / texel) * texel;
    local.y = std::floor(local.y / texel) * texel;
    focus = rotation * local;
    float depth = 4.0f * r + 20.0f;
    Vec3 eye = focus + toLight * (0.5f * depth);
    return Matrix4x4::Orthographic(r, r, 0.0f, depth) * Matrix4x4::View(eye, rotation);
}

void GlRenderer::DrawDepth(const std::vector<DrawItem>& items) {
    for (const DrawItem& it : items) {
        if (!it.renderer->castShadows)
            continue;
        glUniformMatrix4fv(depthModel_, 1, GL_FALSE, it.model.m);
        glBindVertexArray(it.mesh->vao);
        glDrawElements(GL_TRIANGLES, it.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
        ++drawCalls_;
    }
}

void GlRenderer::DrawShadowMap(const Matrix4x4& lightViewProj) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowTargetSize_, shadowTargetSize_);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(depthProgram_);
    glUniformMatrix4fv(depthViewProj_, 1, GL_FALSE, lightViewProj.m);
    DrawDepth(opaque_);
    DrawDepth(emissive_);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}
