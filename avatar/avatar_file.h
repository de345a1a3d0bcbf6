// The glTF document of the avatar read last, and the accessor reading both the reader
// and the writer use. Private to the avatar module (includes tinygltf).
#pragma once

#include <tiny_gltf.h>

#include <array>
#include <string>
#include <vector>

struct AvatarFile {
    tinygltf::Model model;
    bool binary = false;     // read from a GLB container
    size_t bytes = 0;        // size of the file read
    // Encoded bytes of each image that came from a uri (file or data), so the file
    // written again embeds them as they were; empty for images held in a buffer view.
    std::vector<std::string> imageBytes;
    std::vector<std::string> imageMime;
};

// The elements of an accessor as floats, `components` per element: byte stride,
// normalised integers and sparse substitutions applied. False with a reason when the
// accessor points outside its buffer or has a type the reader does not know.
bool read_accessor(const tinygltf::Model& m, int accessor, std::vector<float>* out, int* components, std::string* why);
// The same for integer data (indices, joints).
bool read_accessor_ints(const tinygltf::Model& m, int accessor, std::vector<uint32_t>* out, int* components,
                        std::string* why);

// Each node's rest transform in the file's world (column-major 4 x 4).
std::vector<std::array<double, 16>> node_world_matrices(const tinygltf::Model& m);

// Base64 of bytes, for data URIs.
std::string base64_of(const unsigned char* data, size_t size);

struct Avatar;
struct Vec3;
// The shape of pose slot k as the target map makes it from `neutral`.
void avatar_mapped_shape(const Avatar& av, const Vec3* neutral, int k, Vec3* out);
