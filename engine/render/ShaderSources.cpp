#include "engine/render/ShaderSources.h"

namespace engine {
namespace {

// Colours are linear until the end of each fragment shader, which writes them gamma-encoded for the screen.

constexpr std::string_view kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform mat4 uShadowMatrix;
uniform vec4 uBaseColor;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vShadow;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    // Vertex alpha is the paint mask: painted parts take the material's base colour.
    vec3 tint = mix(vec3(1.0), uBaseColor.rgb, aColor.a);
    vColor = vec4(aColor.rgb * tint, uBaseColor.a);
    vShadow = uShadowMatrix * world;
    gl_Position = uViewProjection * world;
}
)";

constexpr std::string_view kLitFragment = R"(
#define MAX_LIGHTS 16
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vShadow;
out vec4 fragColor;
uniform vec3 uCameraPosition;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform int uShadowsOn;
uniform sampler2DShadow uShadowMap;
uniform float uShadowFadeStart;
uniform float uShadowFadeEnd;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform vec4 uEmission;
uniform float uSpecular;
uniform float uShininess;
uniform int uUnlit;
uniform int uReceiveShadows;
uniform int uLightCount;
uniform vec4 uLightPosition[MAX_LIGHTS];
uniform vec4 uLightColor[MAX_LIGHTS];
uniform vec4 uLightDirection[MAX_LIGHTS];

float SunShadow(float ndl) {
    if (uShadowsOn == 0 || uReceiveShadows == 0) return 1.0;
    vec3 p = vShadow.xyz / vShadow.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = mix(0.0025, 0.0006, ndl);
    float lit = texture(uShadowMap, vec3(p.xy, p.z - bias));
    float distanceToEye = length(vWorld - uCameraPosition);
    return mix(lit, 1.0, smoothstep(uShadowFadeStart, uShadowFadeEnd, distanceToEye));
}

vec3 Encode(vec3 linear) { return pow(clamp(linear, 0.0, 1.0), vec3(1.0 / 2.2)); }

void main() {
    vec3 albedo = vColor.rgb;
    vec3 color = albedo;
    if (uUnlit == 0) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        vec3 toEye = normalize(uCameraPosition - vWorld);
        vec3 diffuse = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        vec3 specular = vec3(0.0);
        vec3 l = -uSunDirection;
        float ndl = max(dot(n, l), 0.0);
        if (ndl > 0.0) {
            float shadow = SunShadow(ndl);
            diffuse += uSunColor * ndl * shadow;
            vec3 h = normalize(l + toEye);
            specular += uSunColor * pow(max(dot(n, h), 0.0), uShininess) * uSpecular * shadow;
        }
        for (int i = 0; i < MAX_LIGHTS; ++i) {
            if (i >= uLightCount) break;
            vec3 offset = uLightPosition[i].xyz - vWorld;
            float range = uLightPosition[i].w;
            float d2 = dot(offset, offset);
            float x2 = d2 / (range * range);
            if (x2 >= 1.0) continue;
            vec3 li = offset * inversesqrt(max(d2, 1e-8));
            float window = 1.0 - x2;
            float attenuation = window * window / (1.0 + 8.0 * x2);
            if (uLightColor[i].w > 1.5) {
                float cosOuter = uLightDirection[i].w;
                float cd = dot(-li, uLightDirection[i].xyz);
                attenuation *= smoothstep(cosOuter, cosOuter + (1.0 - cosOuter) * 0.35, cd);
            }
            float nl = max(dot(n, li), 0.0);
            diffuse += uLightColor[i].rgb * nl * attenuation;
            vec3 h = normalize(li + toEye);
            specular += uLightColor[i].rgb * pow(max(dot(n, h), 0.0), uShininess) * uSpecular * attenuation * nl;
        }
        color = albedo * diffuse + specular;
    }
    color += uEmission.rgb * uEmission.a;
    float fd = uFogDensity * length(vWorld - uCameraPosition);
    color = mix(color, uFogColor, 1.0 - exp(-fd * fd));
    fragColor = vec4(Encode(color), vColor.a);
}
)";

constexpr std::string_view kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uLightModelViewProjection;
void main() { gl_Position = uLightModelViewProjection * vec4(aPosition, 1.0); }
)";

constexpr std::string_view kShadowFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// One triangle covering the screen, at the far plane.
constexpr std::string_view kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr std::string_view kSkyFragment = R"(
in vec2 vNdc;
out vec4 fragColor;
uniform mat4 uInverseViewRotationProjection;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyGround;
uniform vec3 uSunToward;
uniform vec3 uSunColor;
void main() {
    vec4 far = uInverseViewRotationProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w);
    vec3 color;
    if (dir.y >= 0.0)
        color = mix(uSkyHorizon, uSkyTop, pow(dir.y, 0.6));
    else
        color = mix(uSkyHorizon, uSkyGround, pow(-dir.y, 0.4));
    float s = max(dot(dir, uSunToward), 0.0);
    color += uSunColor * (pow(s, 1500.0) * 3.0 + pow(s, 12.0) * 0.12);
    fragColor = vec4(pow(clamp(color, 0.0, 1.0), vec3(1.0 / 2.2)), 1.0);
}
)";

// Smoke puffs and skid marks: world-space quads; uv (-1..1) shapes a soft disc, uv 0 draws a plain surface.
constexpr std::string_view kSpriteVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColor;
void main() {
    vWorld = aPosition;
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

constexpr std::string_view kSpriteFragment = R"(
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform float uFogDensity;
void main() {
    float r2 = dot(vUv, vUv);
    if (r2 >= 1.0) discard;
    float soft = (1.0 - r2) * (1.0 - r2);
    float fd = uFogDensity * length(vWorld - uCameraPosition);
    vec3 color = mix(vColor.rgb, uFogColor, 1.0 - exp(-fd * fd));
    fragColor = vec4(pow(clamp(color, 0.0, 1.0), vec3(1.0 / 2.2)), vColor.a * soft);
}
)";

// Flares: each sprite reads the frame's depth round its source to see how much of it is hidden.
constexpr std::string_view kFlareVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aSource;
layout(location = 2) in vec4 aSprite;
layout(location = 3) in vec4 aColor;
layout(location = 4) in float aShape;
uniform sampler2D uDepth;
uniform float uNear;
uniform float uFar;
uniform vec2 uTexel;
out vec2 vCorner;
out vec4 vColor;
out float vShape;
float Distance(float depth) {
    float z = depth * 2.0 - 1.0;
    return 2.0 * uNear * uFar / (uFar + uNear - z * (uFar - uNear));
}
void main() {
    vec2 uv = aSource.xy * 0.5 + 0.5;
    float visible = 0.0;
    for (int y = -2; y <= 2; ++y) {
        for (int x = -2; x <= 2; ++x) {
            vec2 at = uv + vec2(float(x), float(y)) * uTexel * 2.0;
            if (at.x < 0.0 || at.x > 1.0 || at.y < 0.0 || at.y > 1.0) continue;
            float depth = textureLod(uDepth, at, 0.0).r;
            if (depth >= 0.99999 || Distance(depth) >= aSource.z - aSource.w) visible += 1.0;
        }
    }
    vCorner = aCorner;
    vColor = aColor * (visible / 25.0);
    vShape = aShape;
    gl_Position = vec4(aSprite.xy + aCorner * aSprite.zw, 0.0, 1.0);
}
)";

constexpr std::string_view kFlareFragment = R"(
in vec2 vCorner;
in vec4 vColor;
in float vShape;
out vec4 fragColor;
void main() {
    float r2 = dot(vCorner, vCorner);
    float glow;
    if (vShape < 0.5)
        glow = exp(-r2 * 6.0) + 0.6 * exp(-r2 * 40.0);
    else if (vShape < 1.5)
        glow = exp(-pow((sqrt(r2) - 0.75) * 6.0, 2.0)) * 0.5 + exp(-r2 * 3.0) * 0.25;
    else
        glow = exp(-vCorner.y * vCorner.y * 30.0) * (1.0 - abs(vCorner.x));
    glow *= 1.0 - smoothstep(0.8, 1.0, max(abs(vCorner.x), abs(vCorner.y)));
    fragColor = vec4(vColor.rgb * vColor.a * glow, 1.0);
}
)";

}  // namespace

const ShaderSource& ShaderSources::Lit() {
    static const ShaderSource source{"lit", kLitVertex, kLitFragment};
    return source;
}
const ShaderSource& ShaderSources::ShadowDepth() {
    static const ShaderSource source{"shadow", kShadowVertex, kShadowFragment};
    return source;
}
const ShaderSource& ShaderSources::Sky() {
    static const ShaderSource source{"sky", kSkyVertex, kSkyFragment};
    return source;
}
const ShaderSource& ShaderSources::Sprite() {
    static const ShaderSource source{"sprite", kSpriteVertex, kSpriteFragment};
    return source;
}
const ShaderSource& ShaderSources::Flare() {
    static const ShaderSource source{"flare", kFlareVertex, kFlareFragment};
    return source;
}
std::vector<const ShaderSource*> ShaderSources::All() { return {&Lit(), &ShadowDepth(), &Sky(), &Sprite(), &Flare()}; }

}  // namespace engine
