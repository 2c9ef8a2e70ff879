// The power view's traces take one colour each, its alpha the trace's
// persistence opacity; the layer blends with the source alpha.
#ifdef GL_ES
precision mediump float;
#endif

uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
