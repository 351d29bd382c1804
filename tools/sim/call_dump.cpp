/*
 * Turns one recorded frame of device calls into a JSON text. The entry point walks the record by
 * index and opens one object per call, into which go the call's name, its arguments and its
 * result. The arguments are chosen by the call's operation, which decides what each numbered slot
 * means and which key it gets. Helpers receive the record and an index rather than the call alone,
 * because a resource's description is looked up by that index. They all write to the same
 * JsonWriter in output order, so a key has to be written just before its value.
 */
#include "sim/call_dump.h"

#include "host/recording/frame_record.h"
#include "host/recording/recording_device.h"
#include "sim/device_names.h"
#include "sim/json_writer.h"

namespace zarnith {

namespace {

// Hands over the length with the characters, for the texts that come as std::string.
void writeText(JsonWriter& json, const std::string& text) { json.value(text.c_str(), text.size()); }

// A constant by its name, or its number when it has none.
void writeName(JsonWriter& json, const char* name, uint32_t value) {
    // The JSON type therefore varies: a string for a constant with a name, a bare number for one
    // without. Readers of the dump have to accept both.
    if (name != nullptr)
        json.value(name);
    else
        json.value(value);
}

// Four floats in the order r, g, b, a. Colors packed into a DWORD go through colorText instead and
// come out as text.
void writeColor(JsonWriter& json, const D3DCOLORVALUE& c) { json.floats({c.r, c.g, c.b, c.a}); }

void writeVector(JsonWriter& json, const D3DVECTOR& v) { json.floats({v.x, v.y, v.z}); }

// Row by row.
void writeMatrix(JsonWriter& json, const Mat44& matrix) {
    // Flattened so that m[row][column] lands at row * 4 + column: m[3][0], for instance, is
    // element 12.
    float values[16];
    for (size_t row = 0; row < 4; ++row)
        for (size_t column = 0; column < 4; ++column) values[row * 4 + column] = matrix.m[row][column];
    json.floats(values);
}

// What a Create call asks after the size: the usage, the format (a vertex buffer's vertex
// format, under "fvf") and the pool.
enum class FormatKey { Format, Fvf };

// Adds members to the object the caller has open. The caller picks the slots, since they move with
// the number of size arguments before them.
void writeUsageFormatPool(JsonWriter& json, DWORD usage, FormatKey key, DWORD format, DWORD pool) {
    json.key("usage");
    writeText(json, usageText(usage));
    if (key == FormatKey::Fvf) {
        json.key("fvf");
        // A vertex format is a combination of flags, so it is written as composed text rather than
        // looked up as one constant.
        writeText(json, fvfText(format));
    } else {
        json.key("format");
        writeName(json, formatName(format), format);
    }
    json.key("pool");
    writeName(json, poolName(pool), pool);
}

// Writes a whole object as a value, so the caller must have written its key first.
void writeMaterial(JsonWriter& json, const D3DMATERIAL8& material) {
    json.beginObject();
    json.key("diffuse");
    writeColor(json, material.Diffuse);
    json.key("ambient");
    writeColor(json, material.Ambient);
    json.key("specular");
    writeColor(json, material.Specular);
    json.key("emissive");
    writeColor(json, material.Emissive);
    json.member("power", material.Power);
    json.endObject();
}

// Like a material, a value that needs its key written beforehand. All fields are written whatever
// the light's type, including those that type makes no use of, such as the cone angles of a point
// light.
void writeLight(JsonWriter& json, const D3DLIGHT8& light) {
    json.beginObject();
    json.key("type");
    writeName(json, lightTypeName(light.Type), light.Type);
    json.key("diffuse");
    writeColor(json, light.Diffuse);
    json.key("specular");
    writeColor(json, light.Specular);
    json.key("ambient");
    writeColor(json, light.Ambient);
    json.key("position");
    writeVector(json, light.Position);
    json.key("direction");
    writeVector(json, light.Direction);
    json.member("range", light.Range);
    json.member("falloff", light.Falloff);
    json.member("attenuation0", light.Attenuation0);
    json.member("attenuation1", light.Attenuation1);
    json.member("attenuation2", light.Attenuation2);
    json.member("theta", light.Theta);
    json.member("phi", light.Phi);
    json.endObject();
}

// The kind picks the form of the value. A case that can't express the value breaks out of the
// switch and falls to the plain number at the end, so an odd value still shows up in the dump.
void writeStateValue(JsonWriter& json, StateValueKind kind, const std::string& name, DWORD value) {
    switch (kind) {
        case StateValueKind::Bool:
            // Just 0 and 1 become false and true; a 2 in a boolean state is written as the number
            // 2, not flattened to true.
            if (value == 0u || value == 1u) {
                json.value(value == 1u);
                return;
            }
            break;
        case StateValueKind::Color:
            writeText(json, colorText(value));
            return;
        case StateValueKind::Named:
            // An empty name means the value has none for this state, which leaves the number.
            if (!name.empty()) {
                writeText(json, name);
                return;
            }
            break;
        case StateValueKind::Number:
            break;
    }
    json.value(value);
}

// The resource a call names: its kind, the file it came from and its size; null when the
// call named none, "unknown" as the kind when it is not one of the device's own.
void writeResource(JsonWriter& json, const char* key, const FrameRecord& record, size_t index) {
    // The key goes out before any of the early returns, so the member is present in each outcome:
    // null, an object with just the unknown type, or a full description.
    json.key(key);
    if (record.calls()[index].object == nullptr) {
        json.null();
        return;
    }
    const ResourceDescription d = record.resourceOf(index);
    json.beginObject();
    json.key("type");
    if (!d.known()) {
        json.value("unknown");
        json.endObject();
        return;
    }
    writeName(json, resourceTypeName(d.type), d.type);
    json.key("file");
    // An empty origin becomes null, which keeps the member in place for resources without a file.
    if (d.origin.empty())
        json.null();
    else
        writeText(json, d.origin);
    switch (d.type) {
        case D3DRTYPE_TEXTURE:
        case D3DRTYPE_SURFACE:
            json.member("width", d.width);
            json.member("height", d.height);
            // Surfaces share the size and format members with textures but get no level count.
            if (d.type == D3DRTYPE_TEXTURE) {
                json.member("levels", d.levels);
            }
            json.key("format");
            writeName(json, formatName(d.format), d.format);
            break;
        case D3DRTYPE_CUBETEXTURE:
            // Cube faces are square, so the width alone gives the edge length.
            json.member("edgeLength", d.width);
            json.member("levels", d.levels);
            json.key("format");
            writeName(json, formatName(d.format), d.format);
            break;
        case D3DRTYPE_VERTEXBUFFER:
            json.member("length", d.length);
            json.key("fvf");
            writeText(json, fvfText(d.fvf));
            break;
        case D3DRTYPE_INDEXBUFFER:
            json.member("length", d.length);
            json.key("format");
            writeName(json, formatName(d.format), d.format);
            break;
        // Other kinds get no size members, just the type, the file and the released flag.
        default:
            break;
    }
    json.member("released", d.released);
    json.endObject();
}

// The name of a call; the texture locks read by the kind of texture they lock.
std::string callName(const FrameRecord& record, size_t index) {
    // Both kinds of texture are locked through the same two operations, so the operation alone
    // can't tell them apart. The resource is looked up for these two; other calls use their own
    // name.
    const DeviceCall& call = record.calls()[index];
    if (call.op == DeviceOp::LockTexture || call.op == DeviceOp::UnlockTexture) {
        if (record.resourceOf(index).type == D3DRTYPE_CUBETEXTURE)
            return call.op == DeviceOp::LockTexture ? "CubeTexture::LockRect" : "CubeTexture::UnlockRect";
    }
    return call.name();
}

// Writes members straight into the call's open object. Each case relies on the slot order used
// when that operation was recorded, so a change to either side needs the other changed too. There
// is no default case; a new operation needs its own here.
void writeArguments(JsonWriter& json, const FrameRecord& record, size_t index) {
    const DeviceCall& call = record.calls()[index];
    const uint32_t* a = call.args;
    switch (call.op) {
        case DeviceOp::TestCooperativeLevel:
        case DeviceOp::Present:
        case DeviceOp::GetDeviceCaps:
        case DeviceOp::BeginScene:
        case DeviceOp::EndScene:
        case DeviceOp::Count:
            // These contribute no arguments, so their objects hold just the name and the result.
            break;
        case DeviceOp::Reset:
            json.member("backBufferWidth", a[0]);
            json.member("backBufferHeight", a[1]);
            json.key("backBufferFormat");
            writeName(json, formatName(a[2]), a[2]);
            json.member("windowed", a[3] != 0);
            json.key("autoDepthStencilFormat");
            writeName(json, formatName(a[4]), a[4]);
            break;
        case DeviceOp::GetBackBuffer:
            json.member("backBuffer", a[0]);
            json.key("type");
            writeName(json, backBufferTypeName(a[1]), a[1]);
            writeResource(json, "surface", record, index);
            break;
        case DeviceOp::GetDisplayMode:
            json.member("width", a[0]);
            json.member("height", a[1]);
            json.member("refreshRate", a[2]);
            json.key("format");
            writeName(json, formatName(a[3]), a[3]);
            break;
        case DeviceOp::Clear:
            json.member("count", a[0]);
            json.key("flags");
            writeText(json, clearFlagsText(a[1]));
            json.key("color");
            writeText(json, colorText(a[2]));
            // The depth is a float and comes from the separate float slots, which is why the
            // integer slots run on from the color in a[2] to the stencil in a[3].
            json.member("z", call.floats[0]);
            json.member("stencil", a[3]);
            break;
        case DeviceOp::SetTransform:
        case DeviceOp::GetTransform:
            json.key("state");
            writeName(json, transformStateName(a[0]), a[0]);
            json.key("matrix");
            // Set and Get share this case: the matrix is read from the call in the same way for
            // both.
            writeMatrix(json, call.matrix());
            break;
        case DeviceOp::SetMaterial:
        case DeviceOp::GetMaterial:
            json.key("material");
            writeMaterial(json, call.material());
            break;
        case DeviceOp::SetLight:
            json.member("index", a[0]);
            json.key("light");
            writeLight(json, call.light());
            break;
        case DeviceOp::LightEnable:
            json.member("index", a[0]);
            json.member("enable", a[1] != 0);
            break;
        case DeviceOp::SetRenderState:
        case DeviceOp::GetRenderState:
            json.key("state");
            writeName(json, renderStateName(a[0]), a[0]);
            json.key("value");
            // The state in a[0] decides how a[1] reads, because the same number means different
            // things: 2 is clockwise culling for the cull mode but a factor of one for a source
            // blend.
            writeStateValue(json, renderStateValueKind(a[0]), renderStateValueName(a[0], a[1]), a[1]);
            break;
        case DeviceOp::SetTexture:
            json.member("stage", a[0]);
            writeResource(json, "texture", record, index);
            break;
        case DeviceOp::SetTextureStageState:
        case DeviceOp::GetTextureStageState:
            json.member("stage", a[0]);
            json.key("type");
            writeName(json, textureStageStateName(a[1]), a[1]);
            json.key("value");
            // As for render states, but the stage takes the first slot, so the state type is a[1]
            // and its value a[2].
            writeStateValue(json, textureStageStateValueKind(a[1]), textureStageStateValueName(a[1], a[2]), a[2]);
            break;
        case DeviceOp::CreateTexture:
            json.member("width", a[0]);
            json.member("height", a[1]);
            json.member("levels", a[2]);
            // Width, height and levels fill the first three slots, so the usage starts at a[3].
            writeUsageFormatPool(json, a[3], FormatKey::Format, a[4], a[5]);
            writeResource(json, "texture", record, index);
            break;
        case DeviceOp::CreateCubeTexture:
            json.member("edgeLength", a[0]);
            json.member("levels", a[1]);
            // One edge length replaces width and height, which moves the usage, format and pool
            // down a slot.
            writeUsageFormatPool(json, a[2], FormatKey::Format, a[3], a[4]);
            writeResource(json, "cubeTexture", record, index);
            break;
        case DeviceOp::CreateVertexBuffer:
            json.member("length", a[0]);
            // A buffer has a single size, so the usage is a[1]; a[2] holds vertex format flags and
            // is written under "fvf".
            writeUsageFormatPool(json, a[1], FormatKey::Fvf, a[2], a[3]);
            writeResource(json, "vertexBuffer", record, index);
            break;
        case DeviceOp::CreateIndexBuffer:
            json.member("length", a[0]);
            writeUsageFormatPool(json, a[1], FormatKey::Format, a[2], a[3]);
            writeResource(json, "indexBuffer", record, index);
            break;
        case DeviceOp::SetStreamSource:
            json.member("streamNumber", a[0]);
            writeResource(json, "streamData", record, index);
            // The stride is a[1] although it is written third: the buffer comes from the call's
            // object and takes no slot.
            json.member("stride", a[1]);
            break;
        case DeviceOp::SetIndices:
            writeResource(json, "indexData", record, index);
            json.member("baseVertexIndex", a[0]);
            break;
        case DeviceOp::SetVertexShader:
            json.key("fvf");
            // Direct3D 8 selects a fixed-function vertex format through this call, so the slot is
            // written as format flags.
            writeText(json, fvfText(a[0]));
            break;
        case DeviceOp::DrawPrimitive:
            json.key("primitiveType");
            writeName(json, primitiveTypeName(a[0]), a[0]);
            json.member("startVertex", a[1]);
            json.member("primitiveCount", a[2]);
            // The draw carries the vertex format and stride in its own slots, so it can be read
            // without searching back for the calls that set them.
            json.key("fvf");
            writeText(json, fvfText(a[3]));
            json.member("stride", a[4]);
            writeResource(json, "streamData", record, index);
            break;
        case DeviceOp::DrawIndexedPrimitive:
            json.key("primitiveType");
            writeName(json, primitiveTypeName(a[0]), a[0]);
            json.member("minIndex", a[1]);
            json.member("numVertices", a[2]);
            json.member("startIndex", a[3]);
            json.member("primitiveCount", a[4]);
            json.key("fvf");
            writeText(json, fvfText(a[5]));
            writeResource(json, "indexData", record, index);
            break;
        case DeviceOp::LockVertexBuffer:
        case DeviceOp::LockIndexBuffer:
            json.member("offsetToLock", a[0]);
            json.member("sizeToLock", a[1]);
            json.key("flags");
            writeText(json, lockFlagsText(a[2]));
            // The two buffer locks have the same slots; just the key of the resource follows the
            // operation.
            writeResource(json, call.op == DeviceOp::LockVertexBuffer ? "vertexBuffer" : "indexBuffer", record, index);
            break;
        case DeviceOp::UnlockVertexBuffer:
        case DeviceOp::UnlockIndexBuffer:
            writeResource(json, call.op == DeviceOp::UnlockVertexBuffer ? "vertexBuffer" : "indexBuffer", record,
                          index);
            break;
        case DeviceOp::LockTexture:
        case DeviceOp::UnlockTexture: {
            // The same test as in callName, so the face appears exactly when the call is named as
            // a cube texture's. The face is slot 1 but written before the level in slot 0.
            if (record.resourceOf(index).type == D3DRTYPE_CUBETEXTURE) {
                json.key("faceType");
                writeName(json, cubeFaceName(a[1]), a[1]);
            }
            json.member("level", a[0]);
            // Unlocking takes no flags, so a[2] is left out of its object.
            if (call.op == DeviceOp::LockTexture) {
                json.key("flags");
                writeText(json, lockFlagsText(a[2]));
            }
            // The key is "texture" for cube textures too; the type inside the object tells them
            // apart.
            writeResource(json, "texture", record, index);
            break;
        }
    }
}

}  // namespace

// Returns a single JSON object. The frame number is the caller's and is written as given; a record
// without calls still yields the "calls" member, as an empty array.
std::string dumpFrameCalls(const FrameRecord& record, uint64_t frame) {
    JsonWriter json;
    json.beginObject();
    json.member("frame", frame);
    json.member("droppedCalls", static_cast<uint64_t>(record.droppedCalls()));
    json.key("calls");
    json.beginArray();
    for (size_t i = 0; i < record.calls().size(); ++i) {
        json.beginObject();
        json.key("call");
        writeText(json, callName(record, i));
        // The arguments go between "call" and "result" in the same object, so no argument may use
        // either of those keys.
        writeArguments(json, record, i);
        json.key("result");
        writeText(json, resultName(record.calls()[i].result));
        json.endObject();
    }
    json.endArray();
    json.endObject();
    // The text is taken once the array and the outer object are closed, when the document is
    // complete.
    return json.text();
}

}  // namespace zarnith
