// The power view's traces: each vertex is a point of the plot (x, y in
// points), placed by the projection times the trace's model-view matrix.
// The point size serves the dots style, where the trace is drawn as
// points; a line strip ignores it.
attribute vec2 a_position;

uniform mat4 u_MVPMatrix;

void main()
{
    gl_Position = u_MVPMatrix * vec4(a_position, 0.0, 1.0);
    gl_PointSize = 3.0;
}
