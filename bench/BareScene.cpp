/*
 * Turns shape data into flat lists of triangle corners and draws them with fixed-function OpenGL
 * display lists. Each meshOf overload writes eight floats per face index (u, v, normal x y z,
 * position x y z), in face order. compileBareList records the projection, a material, the scale
 * and those corners into one list, and compileSlotCalls records a list that resets the model-view
 * matrix, loads the projection and calls other lists by slot. bareSetup sets the clear colour,
 * depth test and three lights once, and bareFrame clears the buffers and calls a list each frame.
 * Every call needs a current GL context.
 */
#include "BareScene.h"

#include <GL/glext.h>  // OpenGL 1.2's separate specular colour (Windows' gl.h stops at 1.1)

namespace varnisk::bench {

namespace {

// Used in compileBareList with x negated, so a drawn shape is mirrored left to right and 200 times
// larger: a corner at x = 1 lands at x = -200.
constexpr float kScale = 200;  // shape units to preview units, as the preview scales

}  // namespace

// Emits only faces that some group covers, object by object and group by group. A face covered by
// two groups is emitted twice, and one covered by none is not emitted at all. Each index looks up
// the texture coordinate, normal and position at the same place in the object's three arrays.
BareMesh meshOf(const ShapeData& shape) {
    BareMesh mesh;
    // The faces the preview draws: those of the groups, in group order.
    for (const ShapeObject& object : shape.objects) {
        for (const ShapeGroup& group : object.groups) {
            const auto first = static_cast<std::size_t>(group.firstFace());
            const auto count = static_cast<std::size_t>(group.faceCount());
            // A group reaching past the object's triangles is cut short: firstFace 4 and faceCount
            // 3 over 6 triangles emit faces 4 and 5 only.
            for (std::size_t f = first; f < first + count && f < object.triangles.size(); ++f) {
                for (std::int32_t vi : object.triangles[f]) {
                    const auto v = static_cast<std::size_t>(vi);
                    const auto& uv = object.texCoords[v];
                    const auto& n = object.normals[v];
                    const auto& p = object.positions[v];
                    // Either texture coordinate above 10000 is replaced by 1; all others pass
                    // through unchanged.
                    mesh.corners.push_back({uv[0] > 10000 ? 1 : uv[0], uv[1] > 10000 ? 1 : uv[1], n[0], n[1], n[2],
                                            p[0], p[1], p[2]});
                }
            }
        }
    }
    return mesh;
}

// Unlike the other overload, takes every face of every object with no groups; each vertex carries
// its own coordinate, normal and position.
BareMesh meshOf(const gamegen::ShapeModel& model) {
    BareMesh mesh;
    for (const gamegen::ShapeObject& object : model.objects) {
        for (const auto& face : object.faces) {
            for (std::int32_t vi : face) {
                const gamegen::ShapeVertex& v = object.vertices[static_cast<std::size_t>(vi)];
                mesh.corners.push_back({v.uv[0], v.uv[1], v.normal[0], v.normal[1], v.normal[2], v.position[0],
                                        v.position[1], v.position[2]});
            }
        }
    }
    return mesh;
}

// Fixed state for the whole run, set once after the context is current. Lights 0 and 2 have w = 0
// and so shine from a direction; light 1 has w = 1 and sits at a point. GL transforms each
// position by the model-view matrix current at this call.
void bareSetup() {
    glClearColor(0.85f, 0.94f, 1.0f, 0);
    glShadeModel(GL_SMOOTH);
    glClearDepth(1);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    // Back faces are lit as well, with their normals reversed.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    // Adds the specular highlight after texturing rather than before, so a texture does not tint
    // it.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    const float p0[] = {-300, -3000, -1000, 0}, a0[] = {1, 1, 1, 1}, d0[] = {0.5f, 0.5f, 0.5f, 1}, s0[] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, p0);
    glLightfv(GL_LIGHT0, GL_AMBIENT, a0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, d0);
    glLightfv(GL_LIGHT0, GL_SPECULAR, s0);
    const float p1[] = {-500, -200, -200, 1}, a1[] = {0.5f, 0.5f, 0.5f, 1}, d1[] = {0.5f, 0.5f, 0.5f, 1};
    glLightfv(GL_LIGHT1, GL_POSITION, p1);
    glLightfv(GL_LIGHT1, GL_AMBIENT, a1);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, d1);
    const float p2[] = {300, 3000, 1000, 0}, d2[] = {0.2f, 0.2f, 0.2f, 1};
    glLightfv(GL_LIGHT2, GL_POSITION, p2);
    glLightfv(GL_LIGHT2, GL_DIFFUSE, d2);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHT2);
}

// Records one list that, when called, loads the given projection and sets a grey specular and a
// dim ambient on both faces with the given diffuse colour. It then turns texturing on and draws
// every corner as triangles. The list leaves GL_PROJECTION as the matrix mode, so the model-view
// matrix the caller set before calling it still turns the shape.
GLuint compileBareList(const BareMesh& mesh, const std::array<double, 16>& projection,
                       const std::array<float, 4>& diffuse) {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projection.data());
    const float specular[] = {0.4f, 0.4f, 0.4f, 1}, ambient[] = {0.1f, 0.1f, 0.1f, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 4);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse.data());
    // The car's textures do not ship: the preview draws it with texturing on
    // and no texture bound, and so does this.
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    // With GL_PROJECTION current, the scale multiplies the projection loaded just above; each call
    // reloads the projection first, so the scale never builds up across frames.
    glScalef(-kScale, kScale, kScale);
    glBegin(GL_TRIANGLES);
    for (const auto& c : mesh.corners) {
        glTexCoord2f(c[0], c[1]);
        glNormal3f(c[2], c[3], c[4]);
        // The texture coordinate and normal must be set before glVertex3f, which emits the corner
        // with them.
        glVertex3f(c[5], c[6], c[7]);
    }
    glEnd();
    glEndList();
    return list;
}

// Records a list that resets the model-view matrix to identity, then calls listBase + slot for
// each slot in order; a repeated slot draws twice. Each called list draws under that identity and
// the given projection unless it loads its own.
GLuint compileSlotCalls(GLuint listBase, const std::vector<int>& slots, const std::array<double, 16>& projection) {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The preview's lists put their transforms on the projection matrix,
    // where the camera is.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projection.data());
    for (int slot : slots) glCallList(listBase + static_cast<GLuint>(slot));
    glEndList();
    return list;
}

// Both buffers are cleared each frame so depth left from the previous frame cannot hide the new
// one.
void bareFrame(GLuint list) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glCallList(list);
}

}  // namespace varnisk::bench
