#pragma once

// Shader sources of the renderer. They are written in the common subset of GLSL 3.30 core and GLSL ES 3.00;
// the version line is prepended when they are compiled.
namespace GlShaders {

// Lit and emissive surfaces (meshes). uMode: 0 lit, 1 emissive core, 2 emissive halo shell (a grown copy of
// the mesh drawn additively at uHaloStrength).
inline constexpr const char* kSurfaceVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
out vec3 vWorld;
void main() {
    vec4 w = uModel * vec4(aPosition, 1.0);
    vNormal = uNormalMatrix * aNormal;
    vWorld = w.xyz;
    gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kSurfaceFragment = R"(
precision highp float;
in vec3 vNormal;
in vec3 vWorld;
uniform vec4 uColor;
uniform float uEmission;
uniform float uSmoothness;
uniform int uMode;
uniform float uHaloStrength;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform highp sampler2DShadow uShadowMap;
uniform mat4 uShadowMatrix;
uniform float uShadowOn;
uniform vec2 uShadowTexel;
uniform float uShadowBias;
layout(location = 0) out vec4 fragColor;
// Fraction of the directional light that reaches this point: 3x3 filtered comparisons with the shadow map;
// outside the map everything is lit.
float LightReaching(vec3 world, vec3 n) {
    if (uShadowOn < 0.5) return 1.0;
    vec4 p = uShadowMatrix * vec4(world + n * uShadowBias, 1.0);
    vec3 c = p.xyz / p.w * 0.5 + 0.5;
    if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            lit += texture(uShadowMap, vec3(c.xy + vec2(float(x), float(y)) * uShadowTexel, c.z - 0.0015));
        }
    }
    return lit / 9.0;
}
void main() {
    vec3 v = normalize(uCameraPos - vWorld);
    // Meshes without normals face the camera.
    vec3 n = dot(vNormal, vNormal) > 1e-12 ? normalize(vNormal) : v;
    if (uMode == 2) {
        float facing = abs(dot(n, v));
        fragColor = vec4(uColor.rgb * uHaloStrength * (0.4 + 0.6 * facing), 1.0);
        return;
    }
    vec3 rgb;
    if (uMode == 1) {
        rgb = uColor.rgb * (1.0 + 0.5 * uEmission) + vec3(0.12 * uEmission);
    } else {
        float ndl = max(dot(n, uLightDir), 0.0);
        vec3 ambient = mix(uGroundAmbient, uSkyAmbient, 0.5 + 0.5 * n.y);
        vec3 h = normalize(uLightDir + v);
        float shininess = mix(8.0, 96.0, uSmoothness);
        float specularTerm = pow(max(dot(n, h), 0.0), shininess) * uSmoothness * 0.35 * step(0.0, ndl);
        float light = ndl > 0.0 ? LightReaching(vWorld, n) : 0.0;
        rgb = uColor.rgb * (ambient + uLightColor * (ndl * light)) + uLightColor * (specularTerm * light);
    }
    float d = length(uCameraPos - vWorld);
    float fog = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    fragColor = vec4(mix(rgb, uFogColor, fog), uColor.a);
}
)";

// Depth only, from the light (shadow map).
inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() {
    gl_Position = uViewProj * (uModel * vec4(aPosition, 1.0));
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
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 d = normalize(uForward + uRight * (vNdc.x * uTanHalf.x) + uUp * (vNdc.y * uTanHalf.y));
    // Below the horizon the haze holds for a while, so a floor's far edge melts into it.
    vec3 c = d.y >= 0.0 ? mix(uHorizon, uZenith, pow(d.y, 0.6)) : mix(uHorizon, uGround, smoothstep(0.05, 0.5, -d.y));
    fragColor = vec4(c, 1.0);
}
)";

// Unlit coloured vertices (line ribbons).
inline constexpr const char* kLineVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* kLineFragment = R"(
precision highp float;
in vec4 vColor;
uniform float uEmission;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vec4(vColor.rgb * (1.0 + 0.5 * uEmission), vColor.a);
}
)";

// Textured, coloured vertices: the user interface, particles and trails. The atlas holds one alpha channel;
// the colour comes from the vertex.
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
    fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
)";

}  // namespace GlShaders
