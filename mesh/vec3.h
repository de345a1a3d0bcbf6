// Position and direction type shared by the model, the animation core and the viewport.
// Internal order is x, y, z; OBJ files hold x, z, y (the readers and writers swap).
#pragma once

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
