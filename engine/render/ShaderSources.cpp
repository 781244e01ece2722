#include "engine/render/ShaderSources.h"

#include <string>

namespace engine {
namespace {

// The scene shaders write linear light, unclamped, into the HDR scene target (a sun or a lamp may exceed 1),
// and in its alpha each opaque surface's gloss (its material's specular strength, 0..1);
// the post chain's composite clamps and gamma-encodes it for the screen. Lens flares, added over the finished
// picture, stay in the screen's encoding.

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
#ifdef WRITE_VELOCITY
uniform mat4 uPreviousModelViewProjection;
out vec4 vPreviousClip;
#endif
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    // Vertex alpha is the paint mask: painted parts take the material's base colour.
    vec3 tint = mix(vec3(1.0), uBaseColor.rgb, aColor.a);
    vColor = vec4(aColor.rgb * tint, uBaseColor.a);
    vShadow = uShadowMatrix * world;
#ifdef WRITE_VELOCITY
    vPreviousClip = uPreviousModelViewProjection * vec4(aPosition, 1.0);
#endif
    gl_Position = uViewProjection * world;
}
)";

// Adds a sky-to-ground ambient chosen by the normal's height, the sun with its shadow, and up to
// 16 lamps, then emission and fog. A lamp's strength falls to exactly 0 at its range, so skipping
// it beyond leaves no visible edge: at half range x2 is 0.25, the window 0.75, and the result
// 0.5625 / 3 = 0.1875. A colour w above 1.5 marks a spot, whose cone reaches full strength 35% of
// the way from the outer cosine to 1; an outer cosine of 0.8 gives full light from 0.87. Fog is
// squared exponential: density times distance of 1 gives about 63% fog.
constexpr std::string_view kLitFragment = R"(
#define MAX_LIGHTS 16
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vShadow;
layout(location = 0) out vec4 fragColor;
#ifdef WRITE_VELOCITY
// Where this point was in the window last frame, as (now - then) in 1/uVelocityScale pixels.
in vec4 vPreviousClip;
layout(location = 1) out ivec2 fragVelocity;
uniform vec2 uTargetSize;
uniform float uVelocityScale;
#endif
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
    // Opaque surfaces leave their gloss (the specular strength) in alpha for the reflections; see-through ones
    // blend by their alpha and keep the gloss behind them.
    fragColor = vec4(max(color, vec3(0.0)), vColor.a < 1.0 ? vColor.a : uSpecular);
#ifdef WRITE_VELOCITY
    vec2 then = (vPreviousClip.xy / max(vPreviousClip.w, 1e-6) * 0.5 + 0.5) * uTargetSize;
    fragVelocity = ivec2(round(clamp((gl_FragCoord.xy - then) * uVelocityScale, vec2(-32767.0), vec2(32767.0))));
#endif
}
)";

// The lit shader's second form, for frames with motion blur: it also writes each pixel's motion on screen.
constexpr std::string_view kWriteVelocity = "#define WRITE_VELOCITY\n";

// Reads only the position, at the same location 0 as the lit shader, so a mesh's vertex layout
// serves both. The matrix already contains the model transform and so has to be set for each
// object, not once per light.
constexpr std::string_view kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uLightModelViewProjection;
void main() { gl_Position = uLightModelViewProjection * vec4(aPosition, 1.0); }
)";

// The depth comes from rasterisation, not from this output. Nothing is discarded, so a see-through
// surface drawn here casts as solid a shadow as an opaque one.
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

// Carries the pixel's far-plane point back to a direction and colours by its height. Both branches
// give the horizon colour at height 0, so there is no seam, and each takes the absolute height
// because pow is undefined for a negative base. The sun is a tight disc plus a wide, faint halo:
// looking straight at it adds 3.12 times its colour, while two degrees away the disc term's power
// has already dropped from 1 to about 0.4. That peak may exceed 1.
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
    fragColor = vec4(max(color, vec3(0.0)), 0.0);  // alpha: the sky has no gloss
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

// Opacity falls smoothly from the centre to nothing at radius 1: at radius 0.5, r2 is 0.25 and the
// factor 0.75 squared, 0.5625. With uv 0 on all corners the factor is 1 throughout, which gives
// the plain surface. Fog changes the colour but not the opacity, so a distant puff takes on the
// fog's colour instead of vanishing. Alpha here is coverage for blending, not gloss.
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
    fragColor = vec4(max(color, vec3(0.0)), vColor.a * soft);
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

// The shape number picks the profile through thresholds at 0.5 and 1.5, so it survives
// interpolation without an exact comparison. The first profile is a wide glow with a small hot
// core and reaches 1.6 at the centre. The last is a horizontal streak that thins quickly with
// height, to about 0.3 at 0.2, and fades evenly towards its ends. The final smoothstep takes each
// of them to 0 at the quad's border, which would otherwise show as a square. Alpha is multiplied
// into the colour here, as suits additive blending.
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

// --- The post-processing chain (PostChain) ----------------------------------------------------------------

// One triangle over the whole target; vUv runs 0..1 across it.
constexpr std::string_view kFullscreenVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The scene is linear light, unclamped. The screen gets it clamped and gamma-encoded, as the scene shaders
// once wrote it themselves, so with every effect off the picture is the plain scene.
//
// The motion blur is drawn here rather than in a pass of its own: each pixel's motion since the last frame (an
// opaque mesh left it in the velocity buffer from its last drawn pose and last frame's view; the sky, which has
// none, is carried back through last frame's view from its depth) times the share of the frame the shutter stays
// open, which is a fixed exposure over the frame's length: the smear is the motion's speed on screen, as long at
// 15 frames a second as at 60. Under a pixel (a crawl) the pixel is left exactly as it was; over the next pixel
// the smear fades in. Taps come one every pixel and a half of smear, up to the level's count, each pixel's set
// shifted by its own fraction of a step, so what steps are left turn into fine grain rather than ghost copies.
//
// Occlusion (half resolution) and the bloom's two pictures (a quarter and an eighth) are read with four bilinear
// taps each, which blurs them on the way up in place of passes of their own.
constexpr std::string_view kCompositeFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uScene;
uniform sampler2D uBloomNear;
uniform sampler2D uBloomFar;
uniform sampler2D uOcclusion;
uniform sampler2D uReflection;
uniform sampler2D uDepth;
uniform highp isampler2D uVelocity;
uniform int uBloomOn;
uniform float uBloomStrength;
uniform int uOcclusionOn;
uniform int uReflectionOn;
uniform int uMotionOn;
uniform mat4 uCurrentToPrevious;
uniform int uViewMoved;
uniform vec2 uTargetSize;
uniform float uVelocityScale;
uniform float uShutter;
uniform float uMaxLength;
uniform int uSamples;
vec3 Blurred4(sampler2D image, vec2 uv) {
    vec2 texel = 1.0 / vec2(textureSize(image, 0));
    return 0.25 * (texture(image, uv + texel * vec2(-1.0, -1.0)).rgb + texture(image, uv + texel * vec2(1.0, -1.0)).rgb +
                   texture(image, uv + texel * vec2(-1.0, 1.0)).rgb + texture(image, uv + texel * vec2(1.0, 1.0)).rgb);
}
vec3 Smeared(vec3 sharp) {
    float depth = textureLod(uDepth, vUv, 0.0).r;
    vec2 motion;
    if (depth < 1.0) {
        ivec2 texel = clamp(ivec2(vUv * uTargetSize), ivec2(0), ivec2(uTargetSize) - 1);
        motion = vec2(texelFetch(uVelocity, texel, 0).xy) / (uVelocityScale * uTargetSize);
    } else if (uViewMoved == 0) {
        return sharp;  // carried through the far plane the identity would only show the matrices' rounding
    } else {
        vec4 previous = uCurrentToPrevious * vec4(vUv * 2.0 - 1.0, 1.0, 1.0);
        motion = vUv - (previous.xy / previous.w * 0.5 + 0.5);
    }
    vec2 smear = motion * uShutter;
    float pixels = length(smear * uTargetSize);
    if (pixels < 1.0) return sharp;
    float longest = uMaxLength * max(uTargetSize.x, uTargetSize.y);
    if (pixels > longest) {
        smear *= longest / pixels;
        pixels = longest;
    }
    int taps = clamp(int(ceil(pixels / 1.5)) + 1, 2, uSamples);
    float shift = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 32; ++i) {
        if (i >= taps) break;
        sum += texture(uScene, vUv + smear * ((float(i) + shift) / float(taps) - 0.5)).rgb;
    }
    return mix(sharp, sum / float(taps), clamp(pixels - 1.0, 0.0, 1.0));
}
void main() {
    vec4 scene = texture(uScene, vUv);
    vec3 color = uMotionOn == 1 ? Smeared(scene.rgb) : scene.rgb;
    if (uReflectionOn == 1) {
        vec4 mirrored = texture(uReflection, vUv);
        color = mix(color, mirrored.rgb, mirrored.a);
    }
    if (uOcclusionOn == 1) color *= Blurred4(uOcclusion, vUv).r;
    if (uBloomOn == 1) color += (Blurred4(uBloomNear, vUv) + Blurred4(uBloomFar, vUv)) * uBloomStrength;
    fragColor = vec4(pow(clamp(color, 0.0, 1.0), vec3(1.0 / 2.2)), 1.0);
}
)";

// Each target pixel covers four source pixels; the four bilinear taps between them average sixteen.
constexpr std::string_view kBrightFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uSource;
uniform vec2 uSourceTexel;
uniform float uThreshold;
void main() {
    vec3 c = texture(uSource, vUv + uSourceTexel * vec2(-1.0, -1.0)).rgb;
    c += texture(uSource, vUv + uSourceTexel * vec2(1.0, -1.0)).rgb;
    c += texture(uSource, vUv + uSourceTexel * vec2(-1.0, 1.0)).rgb;
    c += texture(uSource, vUv + uSourceTexel * vec2(1.0, 1.0)).rgb;
    c *= 0.25;
    if (uThreshold > 0.0) {
        // A soft knee half the threshold wide, so a lamp does not pop in as it crosses it.
        float peak = max(c.r, max(c.g, c.b));
        float knee = uThreshold * 0.5;
        float soft = clamp(peak - uThreshold + knee, 0.0, 2.0 * knee);
        soft = soft * soft / (4.0 * knee + 1e-4);
        c *= max(soft, peak - uThreshold) / max(peak, 1e-4);
    }
    fragColor = vec4(c, 1.0);
}
)";

// Down to half the size and blurred on the way: nine bilinear taps two source texels apart, weighted as a tent.
constexpr std::string_view kBlurFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uSource;
uniform vec2 uStep;
void main() {
    vec4 c = vec4(0.0);
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            float weight = (2.0 - abs(float(i))) * (2.0 - abs(float(j))) / 16.0;
            c += texture(uSource, vUv + uStep * 2.0 * vec2(float(i), float(j))) * weight;
        }
    fragColor = c;
}
)";

// Alchemy-style obscurance: samples on a spiral round each pixel, within uRadius metres, count the
// geometry that rises above the pixel's surface. Normals come from the depth's own slopes.
constexpr std::string_view kOcclusionFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uDepth;
uniform vec2 uNdcToView;
uniform float uNear;
uniform float uFar;
uniform float uProjectionScale;
uniform float uAspect;
uniform float uRadius;
uniform float uIntensity;
uniform int uSamples;
// The point in view space from its depth: the distance along the view, then across by the field of view.
vec3 ViewPosition(vec2 uv) {
    float z = textureLod(uDepth, uv, 0.0).r * 2.0 - 1.0;
    float d = 2.0 * uNear * uFar / (uFar + uNear - z * (uFar - uNear));
    return vec3((uv * 2.0 - 1.0) * uNdcToView * d, d);
}
void main() {
    float depth = textureLod(uDepth, vUv, 0.0).r;
    if (depth >= 1.0) { fragColor = vec4(1.0); return; }
    vec3 p = ViewPosition(vUv);
    vec3 n = normalize(cross(dFdx(p), dFdy(p)));
    if (dot(n, p) > 0.0) n = -n;
    float distanceToEye = length(p);
    float uvRadius = uRadius * uProjectionScale / max(distanceToEye, 0.1);
    float spin = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715)))) * 6.2831853;
    float sum = 0.0;
    for (int i = 0; i < 32; ++i) {
        if (i >= uSamples) break;
        float t = (float(i) + 0.5) / float(uSamples);
        float angle = float(i) * 2.3999632 + spin;
        vec2 offset = vec2(cos(angle) / uAspect, sin(angle)) * uvRadius * t;
        vec3 v = ViewPosition(vUv + offset) - p;
        float vv = dot(v, v);
        if (vv > uRadius * uRadius) continue;
        sum += max(dot(v, n) - 0.002 * distanceToEye, 0.0) / (vv + 0.01);
    }
    float ao = max(1.0 - 2.0 * uIntensity * sum / float(uSamples), 0.0);
    fragColor = vec4(ao, ao, ao, 1.0);
}
)";

// A ray from the eye, mirrored on ground that faces up, marched in world space and compared with the depth
// buffer. Drawn at half resolution: it writes what the ray hit (rgb) and how much of it the surface shows
// (alpha: a Fresnel term times the surface's gloss, faded towards the screen's edges), which the composite
// blends in. Dry tarmac (gloss 0.1) shows a hint at grazing angles, a wet or polished floor a mirror.
constexpr std::string_view kReflectionsFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uScene;
uniform sampler2D uDepth;
uniform mat4 uInverseViewProjection;
uniform mat4 uViewProjection;
uniform vec3 uEye;
uniform float uStrength;
uniform float uMaxDistance;
uniform int uSteps;
uniform int uRefine;
uniform float uNear;
uniform float uFar;
vec3 WorldPosition(vec2 uv, float depth) {
    vec4 p = uInverseViewProjection * vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    return p.xyz / p.w;
}
// Screen position and distance along the view (clip w) of a world point.
vec3 Project(vec3 world) {
    vec4 c = uViewProjection * vec4(world, 1.0);
    return vec3(c.xy / c.w * 0.5 + 0.5, c.w);
}
// The scene's distance along the view at a screen position, straight from its depth.
float EyeDistance(vec2 uv) {
    float z = textureLod(uDepth, uv, 0.0).r * 2.0 - 1.0;
    return 2.0 * uNear * uFar / (uFar + uNear - z * (uFar - uNear));
}
void main() {
    fragColor = vec4(0.0);
    float depth = textureLod(uDepth, vUv, 0.0).r;
    float gloss = clamp(texture(uScene, vUv).a * 2.0, 0.0, 1.0);
    if (depth >= 1.0 || gloss <= 0.0) return;
    vec3 p = WorldPosition(vUv, depth);
    vec3 n = normalize(cross(dFdx(p), dFdy(p)));
    if (n.y < 0.0) n = -n;
    if (n.y < 0.9) return;
    vec3 toPoint = normalize(p - uEye);
    vec3 r = reflect(toPoint, n);
    float fresnel = 0.04 + 0.96 * pow(1.0 - clamp(dot(-toPoint, n), 0.0, 1.0), 5.0);
    float stepLength = uMaxDistance / float(uSteps);
    vec3 before = p;
    for (int i = 1; i <= 96; ++i) {
        if (i > uSteps) break;
        vec3 q = p + r * (stepLength * float(i));
        vec3 s = Project(q);
        if (s.z <= 0.0 || s.x < 0.0 || s.x > 1.0 || s.y < 0.0 || s.y > 1.0) return;
        float sceneDistance = EyeDistance(s.xy);
        if (s.z > sceneDistance && s.z - sceneDistance < stepLength * 2.0) {
            // Halve the last step a few times to land on the surface rather than a step behind it.
            vec3 lo = before;
            vec3 hi = q;
            for (int k = 0; k < 6; ++k) {
                if (k >= uRefine) break;
                vec3 mid = (lo + hi) * 0.5;
                vec3 m = Project(mid);
                if (m.z > EyeDistance(m.xy)) hi = mid; else lo = mid;
            }
            vec2 hitUv = Project(hi).xy;
            float travelled = float(i) / float(uSteps);
            vec2 edge = min(hitUv, 1.0 - hitUv);
            float fade = smoothstep(0.0, 0.08, min(edge.x, edge.y)) * (1.0 - travelled * travelled);
            fragColor = vec4(texture(uScene, hitUv).rgb, clamp(fresnel * gloss * uStrength * fade, 0.0, 1.0));
            return;
        }
        before = q;
    }
}
)";

// The well-known FXAA "lite" form: the edge's direction from the luma of the four diagonal neighbours,
// then a short blur along it that is kept only if it stays within the neighbourhood's luma range.
constexpr std::string_view kFxaaFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uImage;
uniform vec2 uTexel;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    vec3 nw = texture(uImage, vUv + vec2(-1.0, -1.0) * uTexel).rgb;
    vec3 ne = texture(uImage, vUv + vec2(1.0, -1.0) * uTexel).rgb;
    vec3 sw = texture(uImage, vUv + vec2(-1.0, 1.0) * uTexel).rgb;
    vec3 se = texture(uImage, vUv + vec2(1.0, 1.0) * uTexel).rgb;
    vec3 m = texture(uImage, vUv).rgb;
    float lNw = Luma(nw), lNe = Luma(ne), lSw = Luma(sw), lSe = Luma(se), lM = Luma(m);
    float lMin = min(lM, min(min(lNw, lNe), min(lSw, lSe)));
    float lMax = max(lM, max(max(lNw, lNe), max(lSw, lSe)));
    // Only a real edge is smoothed: fine low-contrast detail (tarmac, paint, distant walls) stays as drawn.
    if (lMax - lMin < max(0.0625, lMax * 0.166)) { fragColor = vec4(m, 1.0); return; }
    vec2 dir = vec2(-((lNw + lNe) - (lSw + lSe)), (lNw + lSw) - (lNe + lSe));
    float reduce = max((lNw + lNe + lSw + lSe) * 0.03125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * uTexel;
    vec3 a = 0.5 * (texture(uImage, vUv + dir * (1.0 / 3.0 - 0.5)).rgb + texture(uImage, vUv + dir * (2.0 / 3.0 - 0.5)).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(uImage, vUv - dir * 0.5).rgb + texture(uImage, vUv + dir * 0.5).rgb);
    float lB = Luma(b);
    fragColor = vec4((lB < lMin || lB > lMax) ? a : b, 1.0);
}
)";

}  // namespace

const ShaderSource& ShaderSources::Lit() {
    static const ShaderSource source{"lit", kLitVertex, kLitFragment};
    return source;
}
const ShaderSource& ShaderSources::LitWithVelocity() {
    static const std::string vertex = std::string(kWriteVelocity) + std::string(kLitVertex);
    static const std::string fragment = std::string(kWriteVelocity) + std::string(kLitFragment);
    static const ShaderSource source{"lit with velocity", vertex, fragment};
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
const ShaderSource& ShaderSources::Composite() {
    static const ShaderSource source{"post composite", kFullscreenVertex, kCompositeFragment};
    return source;
}
const ShaderSource& ShaderSources::BrightPass() {
    static const ShaderSource source{"post bright pass", kFullscreenVertex, kBrightFragment};
    return source;
}
const ShaderSource& ShaderSources::Blur() {
    static const ShaderSource source{"post blur", kFullscreenVertex, kBlurFragment};
    return source;
}
const ShaderSource& ShaderSources::Occlusion() {
    static const ShaderSource source{"post occlusion", kFullscreenVertex, kOcclusionFragment};
    return source;
}
const ShaderSource& ShaderSources::Reflections() {
    static const ShaderSource source{"post reflections", kFullscreenVertex, kReflectionsFragment};
    return source;
}
const ShaderSource& ShaderSources::Fxaa() {
    static const ShaderSource source{"post fxaa", kFullscreenVertex, kFxaaFragment};
    return source;
}
std::vector<const ShaderSource*> ShaderSources::All() {
    return {&Lit(),       &LitWithVelocity(), &ShadowDepth(), &Sky(),        &Sprite(),      &Flare(), &Composite(),
            &BrightPass(), &Blur(),           &Occlusion(),   &Reflections(), &Fxaa()};
}

}  // namespace engine
