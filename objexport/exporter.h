// meshout: the OBJ exporter the host runs from its export command, its class
// descriptor and the library's entry points. Depends on the host SDK only.
#pragma once

#include <cstdio>
#include <string>

#include "hostsdk/core/plugin.h"
#include "hostsdk/util/tab.h"

constexpr Class_ID kObjExporterClassID(0x912CAAB1, 0x7E174721);

// Every byte that is a control character, a blank or 128 and above becomes "_", and a
// double quote a backslash; the result is cut to an entry's 31 characters.
std::string clean_sub_material_name(const char* name);

class ObjExporter final : public SceneExport {
public:
    int ExtCount() override { return 1; }
    const char* Ext(int n) override { return n == 0 ? "OBJ" : ""; }
    const char* LongDesc() override { return "Wavefront .OBJ File"; }
    const char* ShortDesc() override { return "Wavefront"; }
    const char* AuthorName() override { return "The Parlimo developers"; }
    const char* CopyrightMessage() override { return "Copyright the Parlimo developers"; }
    const char* OtherMessage1() override { return ""; }
    const char* OtherMessage2() override { return ""; }
    unsigned Version() override { return 100; }
    void ShowAbout(HWND) override {}
    int DoExport(const char* name, ExpInterface* ei, Interface* ip, int suppressPrompts) override {
        return export_scene(name, ei, ip, suppressPrompts);
    }

    // 1 when the whole file was written (also after a cancel), 0 when it could not be;
    // the file appears under its name only when complete.
    int export_scene(const char* name, ExpInterface* ei, Interface* ip, int suppressPrompts);

private:
    void collect_materials(INode* node);
    void write_submaterials(Mtl* material);
    bool visit_node(INode* node);
    void write_node(INode* node);
    void use_node_materials(INode* node);
    void write_faces(const TriMesh& mesh, bool mirrored);
    void write_material_line(const Face& face);

    Interface* ip_ = nullptr;
    FILE* out_ = nullptr;
    Tab<Mtl*> materials_;
    int verticesWritten_ = 0;  // vertices of the nodes written before the current one
};
