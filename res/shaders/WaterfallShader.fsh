// The spectrum heat map's density texels: each fragment takes the centre
// of the texel it falls in, so every level bin keeps its own colour and
// alpha however far the sprite is stretched, and is multiplied by the
// sprite's colour, through whose opacity the layer hides the heat map.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

uniform sampler2D u_texture;
uniform vec2 textureSize;

void main()
{
    vec2 texelCentre = (floor(v_texCoord * textureSize) + 0.5) / textureSize;
    gl_FragColor = texture2D(u_texture, texelCentre) * v_fragmentColor;
}
