// The lit scenes of kitscene: their command-line forms and the kit's
// descriptor strings for their materials and lights.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "bench/kitscene/kitscene_lib.h"

namespace kitscene {

namespace {

// Cuts at each separator and keeps empty parts, so a doubled or trailing separator changes the
// count that callers check. An empty text gives no parts at all.
std::vector<std::string> split(const std::string& text, char at)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, at))
        parts.push_back(part);
    // getline does not report the empty part behind a final separator: "a:" would come back as one
    // part and pass for "a".
    if (!text.empty() && text.back() == at)
        parts.push_back("");
    return parts;
}

// Takes a text only if strtof uses it up, so "1.5x" fails. Not-a-number fails v == v, and the
// limits of 1e30 shut out infinities and overflowed values. On failure *out is left alone.
bool number(const std::string& text, float* out)
{
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !(v == v) || v > 1e30f || v < -1e30f)
        return false;
    *out = v;
    return true;
}

// Writes six significant digits at most. A number takes up to 12 characters, so three with their
// commas fit the buffer easily.
std::string triple(const float v[3])
{
    char text[96];
    std::snprintf(text, sizeof text, "%g,%g,%g", v[0], v[1], v[2]);
    return text;
}

}  // namespace

// Needs exactly three numbers; "1,2," has three parts, but the last is empty and number() rejects
// it.
bool parseTriple(const std::string& text, float out[3])
{
    const std::vector<std::string> p = split(text, ',');
    if (p.size() != 3)
        return false;
    // Collected here first, so that a bad third number does not leave out half written.
    float v[3];
    for (int i = 0; i < 3; ++i)
        if (!number(p[i], &v[i]))
            return false;
    for (int i = 0; i < 3; ++i)
        out[i] = v[i];
    return true;
}

// Fills a local Light and copies it out at the end, so *out is unchanged when the text is
// rejected. Parts that are left out keep the defaults of Light.
bool parseLight(const std::string& text, Light* out, std::string* error)
{
    const std::vector<std::string> p = split(text, ':');
    Light l;
    // Returns false so that a rejection is a single return statement; the message repeats the
    // whole text.
    auto bad = [&](const char* what) {
        *error = std::string("bad light ") + text + ": " + what;
        return false;
    };
    if (p.empty())
        return bad("no kind");
    const std::string& kind = p[0];
    // Index of the optional colour: 2 behind one triple, 3 behind a spot's two. An ambient light's
    // colour is required and read in its own branch.
    size_t at = 1;
    if (kind == "ambient") {
        l.kind = LightKind::Ambient;
        if (p.size() != 2 || !parseTriple(p[1], l.rgb))
            return bad("ambient:R,G,B");
    } else if (kind == "distant") {
        l.kind = LightKind::Distant;
        if (p.size() < 2 || p.size() > 3 || !parseTriple(p[1], l.direction))
            return bad("distant:DX,DY,DZ[:R,G,B]");
        at = 2;
    } else if (kind == "point") {
        l.kind = LightKind::Point;
        if (p.size() < 2 || p.size() > 4 || !parseTriple(p[1], l.position))
            return bad("point:X,Y,Z[:R,G,B[:C0,C1,C2]]");
        // The falloff is found by position, so it can be given only together with a colour.
        if (p.size() == 4 && !parseTriple(p[3], l.falloff))
            return bad("the falloff is C0,C1,C2");
        at = 2;
    } else if (kind == "spot") {
        l.kind = LightKind::Spot;
        if (p.size() < 3 || p.size() > 5 || !parseTriple(p[1], l.position) || !parseTriple(p[2], l.direction))
            return bad("spot:X,Y,Z:DX,DY,DZ[:R,G,B[:INNER,OUTER]]");
        // The cone too can only follow a colour, and needs both angles.
        if (p.size() == 5) {
            const std::vector<std::string> a = split(p[4], ',');
            if (a.size() != 2 || !number(a[0], &l.inner) || !number(a[1], &l.outer))
                return bad("the cone is INNER,OUTER in degrees");
        }
        at = 3;
    } else {
        return bad("the kind is ambient, distant, point or spot");
    }
    // In "spot:1,2,3:0,-1,0:0.5,0.5,0.5:10,20" at is 3, which picks the 0.5 triple. If the text
    // ends before that part the light stays white.
    if (kind != "ambient" && p.size() > at && !parseTriple(p[at], l.rgb))
        return bad("the colour is R,G,B");
    *out = l;
    return true;
}

// The shader name comes first, then an optional colour, then key=value items in any order, where a
// repeated key takes its last value. *out is written only on success.
bool parseMaterial(const std::string& text, Material* out, std::string* error)
{
    const std::vector<std::string> p = split(text, ':');
    Material m;
    auto bad = [&](const std::string& what) {
        *error = "bad material " + text + ": " + what;
        return false;
    };
    if (p.empty())
        return bad("no shader");
    if (p[0] == "ads")
        m.shader = Shader::ADS;
    else if (p[0] == "phong")
        m.shader = Shader::Phong;
    else if (p[0] == "metal")
        m.shader = Shader::Metal;
    else if (p[0] == "diffuse")
        m.shader = Shader::Diffuse;
    else
        return bad("the shader is ads, phong, metal or diffuse");
    for (size_t i = 1; i < p.size(); ++i) {
        const std::string& item = p[i];
        // The first equals sign divides key from value, so a file name may hold further ones. It
        // cannot hold a colon, which has already split the text.
        const size_t eq = item.find('=');
        if (eq == std::string::npos) {
            // An item without an equals sign can only be the colour, directly behind the shader.
            if (i != 1 || !parseTriple(item, m.rgb))
                return bad("the colour R,G,B comes first");
            continue;
        }
        const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
        float v = 0;
        if (key == "texture") {
            // The name goes unquoted into a descriptor whose words are separated by blanks, so a
            // blank would end it early.
            if (value.empty() || value.find_first_of(" \t\"") != std::string::npos)
                return bad("a texture file name without blanks or quotes");
            m.texture = value;
        } else if (!number(value, &v)) {
            // The number is read before the key is looked up, so an unknown key with a bad value
            // is reported here and one with a good value as unknown.
            return bad(key + " takes a number");
        } else if (key == "shininess") {
            m.shininess = v;
        } else if (key == "transparency") {
            m.transparency = v;
        } else if (key == "reflect") {
            m.reflect = v;
        } else if (key == "refract") {
            m.refract = v;
        } else if (key == "ior") {
            m.ior = v;
        } else {
            return bad("unknown " + key);
        }
    }
    *out = m;
    return true;
}

bool parseCamera(const std::string& text, Camera* out, std::string* error)
{
    const std::vector<std::string> p = split(text, ':');
    Camera c;
    // Eye and target are required. Without a third part c keeps the default up vector.
    if ((p.size() != 2 && p.size() != 3) || !parseTriple(p[0], c.eye) || !parseTriple(p[1], c.target) ||
        (p.size() == 3 && !parseTriple(p[2], c.up))) {
        *error = "bad camera " + text + ": EX,EY,EZ:TX,TY,TZ[:UX,UY,UZ]";
        return false;
    }
    *out = c;
    return true;
}

// Textured materials take two entries, so a material's number is not its descriptor's. For a
// plain, a textured and a plain material the list has four entries and shaderIndex holds 0, 1, 3.
std::vector<std::string> materialDescriptors(const Scene& scene, std::vector<int16_t>* shaderIndex)
{
    std::vector<std::string> d;
    shaderIndex->clear();
    for (const Material& m : scene.materials) {
        const int16_t index = static_cast<int16_t>(d.size());
        shaderIndex->push_back(index);
        const bool textured = !m.texture.empty();
        // The shader refers to its texture by list position, which is the next entry because the
        // texture is pushed straight after it.
        const std::string link = std::to_string(index + 1);
        char text[512];
        // Phong, metal and diffuse take opacity as the colour's fourth number, while ADS takes the
        // transparency itself.
        const float opacity = 1 - m.transparency;
        switch (m.shader) {
        case Shader::ADS:
            // The strings behind the c_str() calls are temporaries that live until the call ends,
            // so they must stay inside it. The material's colour serves as both ambient and
            // diffuse colour, under a white highlight.
            std::snprintf(text,
                          sizeof text,
                          "ADS ambColor=%s diffColor=%s specColor=1,1,1 transparency=%g shininess=%g reflBlend=%g "
                          "transBlend=%g ior=%g%s",
                          triple(m.rgb).c_str(),
                          triple(m.rgb).c_str(),
                          m.transparency,
                          m.shininess,
                          m.reflect,
                          m.refract,
                          m.ior,
                          textured ? (" txtColor@" + link + " txtBlend=1").c_str() : "");
            break;
        case Shader::Phong:
            std::snprintf(text,
                          sizeof text,
                          "phong color=%s,%g kr=%g kt=%g ior=%g sp=%g%s",
                          triple(m.rgb).c_str(),
                          opacity,
                          m.reflect,
                          m.refract,
                          m.ior,
                          m.shininess,
                          textured ? (" color@" + link).c_str() : "");
            break;
        case Shader::Metal:
            std::snprintf(text,
                          sizeof text,
                          "metal color=%s,%g kr=%g kt=%g ior=%g sp=%g%s",
                          triple(m.rgb).c_str(),
                          opacity,
                          m.reflect,
                          m.refract,
                          m.ior,
                          m.shininess,
                          textured ? (" color@" + link).c_str() : "");
            break;
        case Shader::Diffuse:
            // Diffuse gets colour and opacity only; the material's shininess, reflect, refract and
            // ior are not passed on.
            std::snprintf(text,
                          sizeof text,
                          "diffuse color=%s,%g%s",
                          triple(m.rgb).c_str(),
                          opacity,
                          textured ? (" color@" + link).c_str() : "");
            break;
        }
        d.push_back(text);
        // Has to follow its shader directly, or the link above points at another entry. The file
        // name is joined as a string, so its length is not bound by the text buffer.
        if (textured)
            d.push_back("texture name=" + m.texture + " repeat=1 sampletype=3");
    }
    return d;
}

namespace {

// The depth bias of shadow maps as a share of the scene's size.
constexpr double kMapBias = 0.02;

// The shadow words of light i: its flags and, for maps, the names the depth
// renderer stores the maps under (six, one per face, for a point light).
// The size of the scene's spheres, planes and boxes: the largest side of
// their bound (1 without any).
double sceneSize(const Scene& scene)
{
    // The bound starts inside out, so the first point sets both ends.
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    auto point = [&](double x, double y, double z) {
        const double p[3] = {x, y, z};
        for (int k = 0; k < 3; ++k)
            lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    };
    // Two opposite corners of the box around the sphere are enough to bound it.
    for (const Sphere& sp : scene.spheres)
        for (int k = 0; k < 2; ++k)
            point(sp.centre[0] + (k ? sp.radius : -sp.radius),
                  sp.centre[1] + (k ? sp.radius : -sp.radius),
                  sp.centre[2] + (k ? sp.radius : -sp.radius));
    for (const Plane& p : scene.planes)
        point(-p.half, p.y, -p.half), point(p.half, p.y, p.half);
    for (const Box& b : scene.boxes)
        point(b.lo[0], b.lo[1], b.lo[2]), point(b.hi[0], b.hi[1], b.hi[2]);
    double size = 0;
    // Without objects hi - lo is negative on each axis and size stays 0, which the return turns
    // into 1. A square with half 5 and a ball of radius 1 resting on it give 10.
    for (int k = 0; k < 3; ++k)
        size = std::max(size, hi[k] - lo[k]);
    return size > 0 ? size : 1.0;
}

// The words start with a blank because they are appended to a finished light descriptor; without
// shadows, and for ambient lights, nothing is added.
std::string shadowWords(const Light& l, size_t i, Shadows shadows, double size)
{
    if (shadows == Shadows::None || l.kind == LightKind::Ambient)
        return "";
    if (shadows == Shadows::Volume)
        return " flags=1";
    if (shadows == Shadows::Ray)
        return " flags=32";
    // The map's depth bias goes with the scene's size (the light's default
    // suits scenes in millimetres).
    char bias[64];
    // The bias runs from 2% to 4% of the size: a scene of size 10 gets 0.2 and 0.4.
    std::snprintf(bias, sizeof bias, " minBias=%g maxBias=%g", size * kMapBias, size * 2 * kMapBias);
    // 10 is the two map flags 2 | 8 in decimal.
    std::string words = std::string(" flags=10") + bias;
    // The light's position in the scene's list keeps the names of different lights apart.
    const std::string name = "kitscene_map_" + std::to_string(i);
    // A point light at position 1 gets sMapName0=kitscene_map_1_0 up to
    // sMapName5=kitscene_map_1_5, other lights a single sMapName.
    if (l.kind == LightKind::Point)
        for (int f = 0; f < 6; ++f)
            words += " sMapName" + std::to_string(f) + "=" + name + "_" + std::to_string(f);
    else
        words += " sMapName=" + name;
    return words;
}

}  // namespace

// Gives one descriptor per light in the scene's order, ambient ones included, so positions in both
// lists match.
std::vector<std::string> lightDescriptors(const Scene& scene, Shadows shadows)
{
    std::vector<std::string> d;
    // The size is the same for all lights, so it is measured once.
    const double size = sceneSize(scene);
    for (size_t i = 0; i < scene.lights.size(); ++i) {
        const Light& l = scene.lights[i];
        char text[256];
        switch (l.kind) {
        case LightKind::Ambient: std::snprintf(text, sizeof text, "ambient color=%s", triple(l.rgb).c_str()); break;
        case LightKind::Distant:
            // The kit's words differ from the command line's: a distant light is "infinite" and a
            // point light "local".
            std::snprintf(text,
                          sizeof text,
                          "infinite direction=%s color=%s",
                          triple(l.direction).c_str(),
                          triple(l.rgb).c_str());
            break;
        case LightKind::Point:
            std::snprintf(text,
                          sizeof text,
                          "local position=%s color=%s falloff=%s",
                          triple(l.position).c_str(),
                          triple(l.rgb).c_str(),
                          triple(l.falloff).c_str());
            break;
        case LightKind::Spot:
            std::snprintf(text,
                          sizeof text,
                          "spot position=%s direction=%s color=%s inner=%g outer=%g",
                          triple(l.position).c_str(),
                          triple(l.direction).c_str(),
                          triple(l.rgb).c_str(),
                          l.inner,
                          l.outer);
            break;
        }
        // The shadow words are joined as strings, so the fixed buffer only has to hold the light
        // itself, not six map names.
        d.push_back(text + shadowWords(l, i, shadows, size));
    }
    return d;
}

std::string rendererOptions(const Scene& scene, Shadows shadows)
{
    // Rays already include 16, so a reflecting material changes nothing there. Maps with such a
    // material give 1 | 16, "flags=17".
    int flags = shadows == Shadows::Map ? 1 : shadows == Shadows::Volume ? 2 : shadows == Shadows::Ray ? 16 | 8 : 0;
    for (const Material& m : scene.materials)
        if (m.reflect != 0 || m.refract != 0)
            flags |= 16;
    // Without flags the option string is empty rather than "flags=0".
    return flags ? "flags=" + std::to_string(flags) : "";
}

// The names must match exactly, in lower case. For another text *out keeps its value, so a
// caller's default survives.
bool parseShadows(const std::string& text, Shadows* out)
{
    if (text == "map")
        *out = Shadows::Map;
    else if (text == "volume")
        *out = Shadows::Volume;
    else if (text == "ray")
        *out = Shadows::Ray;
    else
        return false;
    return true;
}

bool parseBox(const std::string& text, Box* out, std::string* error)
{
    const std::vector<std::string> p = split(text, ':');
    Box b{};
    if (p.size() != 2 || !parseTriple(p[0], b.lo) || !parseTriple(p[1], b.hi)) {
        *error = "bad box " + text + ": X0,Y0,Z0:X1,Y1,Z1";
        return false;
    }
    // The corners may come in any order: "1,0,5:-1,2,3" becomes lo (-1, 0, 3) and hi (1, 2, 5).
    for (int k = 0; k < 3; ++k)
        if (b.lo[k] > b.hi[k])
            std::swap(b.lo[k], b.hi[k]);
    // The text carries no material, so the one already in *out is kept; the caller has to pass an
    // initialised Box.
    b.material = out->material;
    *out = b;
    return true;
}

}  // namespace kitscene
