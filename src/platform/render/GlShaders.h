#pragma once

// Shader sources of the renderer. They are written in the common subset of GLSL 3.30 core and GLSL ES 3.00;
// the version line is prepended when they are compiled.
namespace GlShaders {

// Lit and emissive surfaces, given in world space (GlMeshes turns every surface of a pass into one stream):
// per vertex the position, the normal, the surface's colour and its material parameters (emission,
// smoothness). Emissive surfaces are unlit, their own colour brightened and turned toward white by uCoreWhite
// as far as they glow: a hot core for the glow around it.
inline constexpr const char* kSurfaceVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aParams;
uniform mat4 uViewProj;
// The material parameters ride along in the fourth components (the same on every corner of a triangle, so
// they interpolate to themselves): each varying a software rasterizer sets up per triangle costs it time.
out vec4 vWorld;
out vec4 vNormal;
flat out vec4 vColor;
void main() {
    vWorld = vec4(aPosition, aParams.x);
    vNormal = vec4(aNormal, aParams.y);
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* kSurfaceFragment = R"(
precision highp float;
in vec4 vWorld;
in vec4 vNormal;
flat in vec4 vColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform float uGlowPerEmission;
uniform float uCoreWhite;
uniform highp sampler2DShadow uShadowMap;
uniform mat4 uShadowMatrix;
uniform float uShadowOn;
uniform vec2 uShadowTexel;
uniform float uShadowBias;
layout(location = 0) out vec4 fragColor;
// Fraction of the directional light that reaches this point: the mean of 3x3 filtered comparisons with the
// shadow map at whole-texel offsets, outside the map everything is lit. Along each axis those nine give the
// four texels around the point the weights 1 - f, 1, 1, f (f: the point's place between texel centres), so
// two filtered comparisons per axis give the same: one over the first pair placed to split it 1 - f : 1,
// one over the second placed for 1 : f, weighted by their sums. Four texture reads instead of nine: each
// costs a software rasterizer four comparisons at every pixel of every lit surface.
float LightReaching(vec3 world, vec3 n) {
    if (uShadowOn < 0.5) return 1.0;
    vec4 p = uShadowMatrix * vec4(world + n * uShadowBias, 1.0);
    vec3 c = p.xyz / p.w * 0.5 + 0.5;
    if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
    vec2 t = c.xy / uShadowTexel - 0.5;
    vec2 i = floor(t);
    vec2 f = t - i;
    vec2 wFirst = 2.0 - f;
    vec2 wSecond = 1.0 + f;
    vec2 first = (i - 0.5 + 1.0 / wFirst) * uShadowTexel;
    vec2 second = (i + 1.5 + f / wSecond) * uShadowTexel;
    float z = c.z - 0.0015;
    float lit = wFirst.x * wFirst.y * texture(uShadowMap, vec3(first.x, first.y, z)) +
                wSecond.x * wFirst.y * texture(uShadowMap, vec3(second.x, first.y, z)) +
                wFirst.x * wSecond.y * texture(uShadowMap, vec3(first.x, second.y, z)) +
                wSecond.x * wSecond.y * texture(uShadowMap, vec3(second.x, second.y, z));
    return lit / 9.0;
}
void main() {
    vec3 world = vWorld.xyz;
    vec3 v = normalize(uCameraPos - world);
    // Meshes without normals face the camera.
    vec3 n = dot(vNormal.xyz, vNormal.xyz) > 1e-12 ? normalize(vNormal.xyz) : v;
    float emission = vWorld.w;
    float smoothness = clamp(vNormal.w, 0.0, 1.0);
    vec3 rgb;
    if (emission > 0.0) {
        float glow = min(emission * uGlowPerEmission, 1.0);
        rgb = mix(vColor.rgb * (1.0 + 0.25 * emission), vec3(1.0), uCoreWhite * glow);
    } else {
        float ndl = max(dot(n, uLightDir), 0.0);
        vec3 ambient = mix(uGroundAmbient, uSkyAmbient, 0.5 + 0.5 * n.y);
        vec3 h = normalize(uLightDir + v);
        float shininess = mix(8.0, 96.0, smoothness);
        float specularTerm = pow(max(dot(n, h), 0.0), shininess) * smoothness * 0.35 * step(0.0, ndl);
        float light = ndl > 0.0 ? LightReaching(world, n) : 0.0;
        rgb = vColor.rgb * (ambient + uLightColor * (ndl * light)) + uLightColor * (specularTerm * light);
    }
    float d = length(uCameraPos - world);
    float fog = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    fragColor = vec4(mix(rgb, uFogColor, fog), vColor.a);
}
)";

// The bright pass of the glow, with the surface shader's vertices: emissive surfaces in their glow colour
// (their colour times emission * uGlowPerEmission, at most 1), everything else black, hiding what is behind.
inline constexpr const char* kGlowFragment = R"(
precision highp float;
in vec4 vWorld;
flat in vec4 vColor;
uniform float uGlowPerEmission;
layout(location = 0) out vec4 fragColor;
void main() {
    float glow = vWorld.w > 0.0 ? min(vWorld.w * uGlowPerEmission, 1.0) : 0.0;
    fragColor = vec4(vColor.rgb * glow, 1.0);
}
)";

// Depth only, from the light (shadow map), from the surfaces' world-space stream.
inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewProj;
void main() {
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* kDepthFragment = R"(
precision highp float;
void main() {}
)";

// A full-screen triangle with a vertical gradient by view direction (sky box clear mode).
inline constexpr const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
precision highp float;
in vec2 vNdc;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uForward;
uniform vec2 uTanHalf;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform highp sampler2DShadow uShadowMap;
uniform sampler2D uGlow;
uniform float uZero;
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 d = normalize(uForward + uRight * (vNdc.x * uTanHalf.x) + uUp * (vNdc.y * uTanHalf.y));
    // Below the horizon the haze holds for a while, so a floor's far edge melts into it.
    vec3 c = d.y >= 0.0 ? mix(uHorizon, uZenith, pow(d.y, 0.6)) : mix(uHorizon, uGround, smoothstep(0.05, 0.5, -d.y));
    // The corner pixel also reads the textures the earlier passes wrote and adds nothing, as the await
    // fragment does: the sky is the picture's first draw.
    if (gl_FragCoord.x < 1.0 && gl_FragCoord.y < 1.0)
        c += (vec3(textureLod(uShadowMap, vec3(0.5, 0.5, 0.5), 0.0)) + textureLod(uGlow, vec2(0.5), 0.0).rgb) * uZero;
    fragColor = vec4(c, 1.0);
}
)";

// Textured, coloured vertices: the user interface, lines, trails and particles. The atlas holds one coverage
// channel; the colour comes from the vertex, multiplied by its alpha already (alpha 0 adds the colour).
inline constexpr const char* kSpriteVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* kSpriteFragment = R"(
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vColor * texture(uAtlas, vUv).r;
}
)";

// A triangle that covers the screen, with texture coordinates 0..1 over it (post-processing passes).
inline constexpr const char* kFullScreenVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The horizontal half of a 9-tap Gaussian blur in five fetches, uSpread level texels apart, for every level
// of the glow in one draw over their side-by-side regions (uLevelX: each region's left edge in pixels, the
// last entry the right edge of the last region; uLevelSize: each region's size; pixels above a region are
// left black): a level texel is 2^i bright-pass texels (uTexel in texture coordinates) on a side, and each
// fetch averages the bright pass over that square (2 x 2 texels per bilinear read), so that coarse levels
// miss no thin blade.
inline constexpr const char* kBlurFragment = R"(
precision highp float;
uniform sampler2D uSource;
uniform vec2 uTexel;
uniform float uSpread;
uniform float uLevelX[5];
uniform vec2 uLevelSize[4];
uniform int uLevels;
layout(location = 0) out vec4 fragColor;
vec3 Box(vec2 uv, float scale) {
    if (scale < 1.5) return texture(uSource, uv).rgb;
    int n = int(scale * 0.5 + 0.5);
    vec3 sum = vec3(0.0);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            vec2 offset = (vec2(float(x), float(y)) * 2.0 - float(n - 1)) * uTexel;
            sum += texture(uSource, uv + offset).rgb;
        }
    }
    return sum / float(n * n);
}
void main() {
    int level = 0;
    for (int i = 1; i < 4; ++i) {
        if (i < uLevels && gl_FragCoord.x >= uLevelX[i]) level = i;
    }
    vec2 size = uLevelSize[level];
    vec2 uv = (gl_FragCoord.xy - vec2(uLevelX[level], 0.0)) / size;
    if (uv.y > 1.0) {
        fragColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    float scale = exp2(float(level));
    vec2 step = vec2(uTexel.x * scale * uSpread, 0.0);
    vec3 sum = Box(uv, scale) * 0.2270270;
    sum += (Box(uv + step * 1.3846154, scale) + Box(uv - step * 1.3846154, scale)) * 0.3162162;
    sum += (Box(uv + step * 3.2307692, scale) + Box(uv - step * 3.2307692, scale)) * 0.0702703;
    fragColor = vec4(sum, 1.0);
}
)";

// The glow levels added up, each taking the vertical half of its Gaussian here, uSteps apart, from its
// region of the blurred levels (left, width and height in texture coordinates; uTops the middle of its top
// row, where taps above it stop, so nothing above the region leaks in), for a screen blend over the picture
// (bright stays below white).
inline constexpr const char* kCompositeFragment = R"(
precision highp float;
in vec2 vUv;
uniform sampler2D uGlow;
uniform vec3 uRegions[4];
uniform float uTops[4];
uniform float uSteps[4];
uniform int uLevels;
uniform float uIntensity;
layout(location = 0) out vec4 fragColor;
vec3 Tap(vec3 region, float top, float y) {
    return texture(uGlow, vec2(region.x + vUv.x * region.y, clamp(y, 0.0, top))).rgb;
}
void main() {
    vec3 glow = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        if (i >= uLevels) break;
        vec3 region = uRegions[i];
        float top = uTops[i];
        float y = vUv.y * region.z;
        float near = uSteps[i] * 1.3846154;
        float far = uSteps[i] * 3.2307692;
        glow += Tap(region, top, y) * 0.2270270;
        glow += (Tap(region, top, y + near) + Tap(region, top, y - near)) * 0.3162162;
        glow += (Tap(region, top, y + far) + Tap(region, top, y - far)) * 0.0702703;
    }
    fragColor = vec4(clamp(glow * uIntensity, 0.0, 1.0), 1.0);
}
)";

// One pixel that reads every texture the earlier passes wrote (shadow map, glow levels) and adds nothing:
// drawn first in the picture, it makes a software rasterizer finish those passes while the picture's own
// work has not begun, instead of at the first draw that reads them, with half the picture waiting.
inline constexpr const char* kAwaitFragment = R"(
precision highp float;
uniform highp sampler2DShadow uShadowMap;
uniform sampler2D uGlow;
uniform float uZero;
layout(location = 0) out vec4 fragColor;
void main() {
    vec2 c = vec2(0.5);
    fragColor = (vec4(texture(uShadowMap, vec3(c, 0.5))) + texture(uGlow, c)) * uZero;
}
)";

}  // namespace GlShaders
