/*
 * Keeps one FreeType library, created on the first call that needs it, and a cache of faces keyed
 * by file and face index. Faces stay open until static destruction. FontFaces_Get opens a face and
 * keeps it only if it is scalable and has a Unicode map. A failure is not cached, so each later
 * call tries again. FontFaces_Count opens a face only to count the faces and closes it at once.
 */
#include "platform/font/FontFaces.h"

#include <map>
#include <utility>

namespace {

struct FaceStore {
    FT_Library library = nullptr;
    std::map<std::pair<std::string, int>, FT_Face> faces;

    FaceStore() {
        // A null library makes every later call report that the engine could not start.
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    ~FaceStore() {
        // Faces are closed before their library is released.
        for (auto& [key, face] : faces) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

FaceStore& Store() {
    static FaceStore store;
    return store;
}

std::string Describe(const std::string& file, FT_Error e) {
    const char* why = FT_Error_String(e);
    // Falls back to the numeric code when FreeType gives no message.
    return "not a usable font file: " + file + " (" + (why ? why : "FreeType error " + std::to_string(e)) + ")";
}

}  // namespace

FT_Library FontFaces_Library() { return Store().library; }

FT_Face FontFaces_Get(const std::string& file, int index, std::string* error) {
    FaceStore& s = Store();
    if (!s.library) {
        if (error) *error = "the font engine could not start";
        return nullptr;
    }
    auto key = std::make_pair(file, index);
    // A cached face is returned without touching *error.
    if (auto it = s.faces.find(key); it != s.faces.end()) return it->second;
    FT_Face face = nullptr;
    FT_Error e = FT_New_Face(s.library, file.c_str(), index, &face);
    if (e != 0) {
        if (error) *error = Describe(file, e);
        return nullptr;
    }
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        if (error) *error = "not a scalable font: " + file;
        return nullptr;
    }
    // Text arrives as Unicode; a face without a Unicode map cannot draw it.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        FT_Done_Face(face);
        if (error) *error = "font has no Unicode character map: " + file;
        return nullptr;
    }
    // Only faces that pass both checks are cached.
    s.faces.emplace(key, face);
    return face;
}

int FontFaces_Count(const std::string& file, std::string* error) {
    FaceStore& s = Store();
    if (!s.library) {
        if (error) *error = "the font engine could not start";
        return 0;
    }
    FT_Face face = nullptr;
    FT_Error e = FT_New_Face(s.library, file.c_str(), -1, &face);  // -1: only count the faces
    if (e != 0) {
        if (error) *error = Describe(file, e);
        return 0;
    }
    int n = static_cast<int>(face->num_faces);
    FT_Done_Face(face);
    // A count of zero or less sets *error, and that count is still returned.
    if (n <= 0 && error) *error = "font file holds no faces: " + file;
    return n;
}
