// minihost: what the host does with the plug-ins, for its command line and the tests:
// a node carrying the modifier with its panel open, frames evaluated and written, the
// host scene file saved and loaded, and scenes exported through an exporter.
// Depends on the host's scene, panels, plug-in loader and chunk streams.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "minihost/host_scene.h"
#include "minihost/plugin_loader.h"

struct ModifierSetup {
    std::string plugin;
    std::string object;         // OBJ of the node's base object
    bool asPointCloud = false;  // the object as the host's point cloud instead of a mesh
};

class ModifierSession {
public:
    ~ModifierSession();
    // Loads the plug-in and the object, applies a new modifier to the node.
    bool open(const ModifierSetup& setup, std::string* error);
    // Opens the modifier's panel; the host redraws once it is open unless told not to.
    void begin_editing(bool redraw = true);
    void end_editing();
    // Presses one of the panel's buttons with the dialog answering `path` ("" cancels);
    // with redraw the host evaluates again at once, as after a user's click.
    void choose(int button, const std::string& path, bool redraw);
    void set_offset(int offset);
    // The node evaluated at host frame n (time n x ticks per frame).
    ObjectState evaluate_frame(int n);
    // BASE.%04d.obj with the points at frame n and the triangles; "" or a reason.
    std::string write_frame(const std::string& base, int n);
    // The host scene file with this node and its modifier.
    std::string save(const std::string& path);
    // Replaces the node's modifier by the one stored in the file (loading the object
    // stored with it unless one is open already).
    bool load(const std::string& path, const std::string& plugin, std::string* error);

    HostInterface ip;
    HostNode* node = nullptr;
    LoadedPlugin plugin;
    std::string objectPath;
    bool pointCloud = false;
    std::string modifierData;  // the modifier's own chunks as the last load read them

private:
    bool load_object(const std::string& path, bool asPointCloud, std::string* error);
    // The plug-in's class of that identity, or null.
    ClassDesc* find_stored_class(const uint32_t classId[2]);
    bool panelOpen_ = false;
};

struct ExportNode {
    std::string name, path;
    Matrix3 transform;
};

// NODE is name=PATH.obj with an optional @sx,sy,sz/rx,ry,rz/tx,ty,tz (degrees): scaled,
// then turned about x, y and z, then moved.
bool parse_export_node(const std::string& wanted, ExportNode* node, std::string* error);

// Builds the scene of the nodes under the root and runs the exporter on it.
// Answers the exporter's result, or -1 with a reason when the scene could not be built.
int export_nodes(const std::string& plugin, const std::string& out, const std::vector<ExportNode>& nodes,
                 std::string* error);
