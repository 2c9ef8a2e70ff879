/*
 * Holds GLSL texts as constants and a table that pairs a vertex text with a fragment text for each
 * built-in program. Nothing is compiled here; builtinProgramSources just hands out a pair, found
 * by its position in the table, so the table must keep the order of the enum. Texts are shared:
 * textureColorVertex serves nine programs and colorFragment four, so renaming a varying in one of
 * them means changing the partners of all those programs.
 */
#include "renderer/backend/BuiltinShaders.h"

namespace kite::backend {

namespace BuiltinShaders {

// The header's extern declaration gives this constant and those below external linkage; a const
// pointer at namespace scope would otherwise be local to this source file.
const char* const colorVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;

uniform mat4 u_MVPMatrix;

varying vec4 v_fragmentColor;

void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// GLSL ES gives fragment shaders no default float precision, so the statement is required there,
// and the GL_ES guard limits it to those compilers. Low precision is enough for colours between 0
// and 1.
const char* const colorFragment = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// The colour is a uniform, so the vertices need no colour attribute and a whole draw has one
// colour.
const char* const uniformColorVertex = R"(
attribute vec4 a_position;

uniform vec4 u_color;
uniform mat4 u_MVPMatrix;

varying vec4 v_fragmentColor;

void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_fragmentColor = u_color;
}
)";

// The colour the vertex stage took from its uniform: the same shader as
// colorFragment in a text of its own.
const char* const uniformColorFragment = R"(
#ifdef GL_ES
precision lowp float;
#endif

// One colour for the whole shape.
varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// Passes no colour on, so a program using it shows the texture untinted.
const char* const textureVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

uniform mat4 u_MVPMatrix;

varying vec2 v_texCoord;

void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// The coordinate is declared mediump because the lowp default need only resolve steps of 1/256,
// which on a texture 1024 texels wide would be jumps of four texels.
const char* const textureFragment = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying mediump vec2 v_texCoord;

uniform sampler2D u_texture;

void main()
{
    gl_FragColor = texture2D(u_texture, v_texCoord);
}
)";

// The position is a vec4 although V3F_C4B_T2F stores three floats: GL fills a missing w with 1, so
// the matrix's translation still applies.
const char* const textureColorVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

uniform mat4 u_MVPMatrix;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Multiplies all four channels: a texel alpha of 0.5 under a vertex alpha of 0.5 gives 0.25, and
// opaque white leaves the texel as it is. The rgb is not multiplied by alpha here, so the blend
// function has to suit the texture's own form.
const char* const textureColorFragment = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

uniform sampler2D u_texture;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(u_texture, v_texCoord);
}
)";

// The test reads the texel's alpha before the tint, so fading a node does not change its cut-out
// shape. With a threshold of 0.5, a texel alpha of 0.6 under a vertex alpha of 0.5 passes and goes
// out as 0.3.
const char* const textureColorAlphaTestFragment = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

uniform sampler2D u_texture;
uniform float u_alpha_value;

void main()
{
    vec4 texel = texture2D(u_texture, v_texCoord);
    // Fragments at or below the threshold leave the target untouched.
    if (texel.a <= u_alpha_value) {
        discard;
    }
    gl_FragColor = texel * v_fragmentColor;
}
)";

// The weights add up to 1, so white stays 1 while pure red becomes a grey of 0.2126. The tint is
// applied first and therefore counts towards the grey; alpha passes through unchanged.
const char* const grayScaleFragment = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform sampler2D u_texture;

void main()
{
    vec4 c = v_fragmentColor * texture2D(u_texture, v_texCoord);
    float luminance = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
    gl_FragColor = vec4(vec3(luminance), c.a);
}
)";

// The colour texture's rgb with the alpha kept in the red channel of a
// second texture, premultiplied here.
const char* const etc1AlphaFragment = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform sampler2D u_texture;
uniform sampler2D u_texture1;

void main()
{
    vec4 colour = vec4(texture2D(u_texture, v_texCoord).rgb, texture2D(u_texture1, v_texCoord).r);
    colour.rgb *= colour.a;
    gl_FragColor = v_fragmentColor * colour;
}
)";

// The grey is taken after the multiplication by alpha, and being a weighted sum it stays
// premultiplied: a white texel with alpha 0.5 under a white vertex colour gives 0.5 in all four
// channels.
const char* const etc1AlphaGrayFragment = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform sampler2D u_texture;
uniform sampler2D u_texture1;

void main()
{
    vec4 colour = vec4(texture2D(u_texture, v_texCoord).rgb, texture2D(u_texture1, v_texCoord).r);
    colour.rgb *= colour.a;
    colour = v_fragmentColor * colour;
    float luminance = dot(colour.rgb, vec3(0.2126, 0.7152, 0.0722));
    gl_FragColor = vec4(vec3(luminance), colour.a);
}
)";

// Glyph coverage is the texture's alpha.
const char* const labelNormalFragment = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

uniform vec4 u_textColor;
uniform sampler2D u_texture;

void main()
{
    float coverage = texture2D(u_texture, v_texCoord).a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * coverage);
}
)";

// The texture's alpha is the distance field, 0.5 on the glyph's edge; the
// edge is smoothed over 0.04 on either side.
const char* const labelDistanceFieldFragment = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

uniform vec4 u_textColor;
uniform sampler2D u_texture;

void main()
{
    float d = texture2D(u_texture, v_texCoord).a;
    float a = smoothstep(0.5 - 0.04, 0.5 + 0.04, d) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, a);
}
)";

// The glyph texture holds the font in alpha and the outline in red. The
// effect type picks the pass: 0 the text, 1 the outline around it, any
// other the shadow.
const char* const labelOutlineFragment = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

uniform vec4 u_textColor;
uniform vec4 u_effectColor;
uniform int u_effectType;
uniform sampler2D u_texture;

void main()
{
    vec4 sample = texture2D(u_texture, v_texCoord);
    float fontAlpha = sample.a;
    float outlineAlpha = sample.r;
    if (u_effectType == 0) {
        gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * fontAlpha);
    } else if (u_effectType == 1) {
        gl_FragColor = v_fragmentColor * vec4(u_effectColor.rgb, u_effectColor.a * outlineAlpha * (1.0 - fontAlpha));
    } else {
        gl_FragColor = v_fragmentColor * vec4(u_effectColor.rgb, u_effectColor.a * outlineAlpha);
    }
}
)";

const char* const labelDistanceFieldGlowFragment = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

uniform vec4 u_textColor;
uniform vec4 u_effectColor;
uniform sampler2D u_texture;

void main()
{
    float d = texture2D(u_texture, v_texCoord).a;
    float a = smoothstep(0.46, 0.54, d);
    float glow = smoothstep(0.5, 1.0, sqrt(d));
    vec4 colour = u_effectColor * (1.0 - a) + u_textColor * a;
    gl_FragColor = v_fragmentColor * vec4(colour.rgb, max(a, glow) * colour.a);
}
)";

// The colour goes out premultiplied by its alpha and the node's opacity.
const char* const drawNodeTriangleVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

uniform float u_alpha;
uniform mat4 u_MVPMatrix;

varying vec4 v_color;
varying vec2 v_texcoord;

void main()
{
    gl_Position = u_MVPMatrix * a_position;
    float alpha = a_color.a * u_alpha;
    v_color = vec4(a_color.rgb * alpha, alpha);
    v_texcoord = a_texCoord;
}
)";

// Inside the unit circle of the texture coordinate the colour, outside
// nothing: a dot's texture coordinates span its square, a solid shape's are
// all zero.
const char* const drawNodeTriangleFragment = R"(
varying lowp vec4 v_color;
varying mediump vec2 v_texcoord;

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// The point's size in pixels comes in the texture coordinate's x.
const char* const drawNodePointVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

uniform float u_alpha;
uniform mat4 u_MVPMatrix;

varying vec4 v_fragmentColor;

void main()
{
    gl_Position = u_MVPMatrix * a_position;
    gl_PointSize = a_texCoord.x;
    float alpha = a_color.a * u_alpha;
    v_fragmentColor = vec4(a_color.rgb * alpha, alpha);
}
)";

// Hands on the position as it was before the matrix, so the fragment stage can measure distances
// in the same space as the gradient's centre and radius, whatever the node's scale or rotation.
const char* const positionVertex = R"(
attribute vec4 a_position;

uniform mat4 u_MVPMatrix;

varying vec4 v_position;

void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_position = a_position;
}
)";

// The start colour out to the expanded share of the radius, then a blend to
// the end colour at the rim; nothing beyond it.
const char* const radialGradientFragment = R"(
#ifdef GL_ES
precision highp float;
#endif

varying vec4 v_position;

uniform vec4 u_startColor;
uniform vec4 u_endColor;
uniform vec2 u_center;
uniform float u_radius;
uniform float u_expand;

void main()
{
    float d = distance(v_position.xy, u_center) / u_radius;
    if (d <= 1.0) {
        if (d <= u_expand) {
            gl_FragColor = u_startColor;
        } else {
            gl_FragColor = mix(u_startColor, u_endColor, (d - u_expand) / (1.0 - u_expand));
        }
    } else {
        gl_FragColor = vec4(0.0);
    }
}
)";

// Takes three position components and sets w to 1 itself; a colour that differs between the two
// ends is interpolated along the line.
const char* const lineColor3DVertex = R"(
attribute vec3 a_position;
attribute vec4 a_color;

uniform mat4 u_MVPMatrix;

varying vec4 v_fragmentColor;

void main()
{
    gl_Position = u_MVPMatrix * vec4(a_position, 1.0);
    v_fragmentColor = a_color;
}
)";

} // namespace BuiltinShaders

using namespace BuiltinShaders;

// Row n holds the program numbered n + 1, so a new program needs its enumerator and its row at the
// same place, and the bound raised here and in the header. A missing row would compile and leave
// null sources at the end. lineBand3DVertex is defined in another source file, so the table is
// filled during start-up initialisation, and static initialisers elsewhere must not rely on it.
const BuiltinProgramSources builtinPrograms[17] = {
    {BuiltinProgram::TEXTURE_COLOR, textureColorVertex, textureColorFragment},
    {BuiltinProgram::ETC1_ALPHA, textureColorVertex, etc1AlphaFragment},
    {BuiltinProgram::LABEL_DISTANCE_FIELD_NORMAL, textureColorVertex, labelDistanceFieldFragment},
    {BuiltinProgram::LABEL_NORMAL, textureColorVertex, labelNormalFragment},
    {BuiltinProgram::LABEL_OUTLINE, textureColorVertex, labelOutlineFragment},
    {BuiltinProgram::LABEL_DISTANCE_FIELD_GLOW, textureColorVertex, labelDistanceFieldGlowFragment},
    {BuiltinProgram::DRAW_NODE_TRIANGLES, drawNodeTriangleVertex, drawNodeTriangleFragment},
    {BuiltinProgram::DRAW_NODE_POINTS, drawNodePointVertex, colorFragment},
    {BuiltinProgram::POSITION_COLOR, colorVertex, colorFragment},
    {BuiltinProgram::LAYER_RADIAL_GRADIENT, positionVertex, radialGradientFragment},
    {BuiltinProgram::POSITION_TEXTURE, textureVertex, textureFragment},
    {BuiltinProgram::TEXTURE_COLOR_ALPHA_TEST, textureColorVertex, textureColorAlphaTestFragment},
    {BuiltinProgram::POSITION_UNIFORM_COLOR, uniformColorVertex, uniformColorFragment},
    {BuiltinProgram::ETC1_ALPHA_GRAY, textureColorVertex, etc1AlphaGrayFragment},
    {BuiltinProgram::GRAY_SCALE, textureColorVertex, grayScaleFragment},
    {BuiltinProgram::LINE_COLOR_3D, lineColor3DVertex, colorFragment},
    {BuiltinProgram::LINE_BAND_3D, lineBand3DVertex, colorFragment},
};

// The returned reference points into the table and stays valid for the life of the process.
const BuiltinProgramSources& builtinProgramSources(BuiltinProgram program)
{
    // The enumerators start at 1: TEXTURE_COLOR reads row 0 and LINE_BAND_3D, 17, reads row 16.
    // The argument must be a named enumerator, since the index is not checked.
    return builtinPrograms[static_cast<uint32_t>(program) - 1];
}

} // namespace kite::backend
