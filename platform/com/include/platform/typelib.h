// Type-library metadata: what a library's classes, dispatch interfaces, event interfaces and
// enumerations are called, their ids and their members' signatures.
//
// Dispatch and event interfaces describe themselves from their member tables (dispatch.h,
// events.h); a library lists them with its coclasses and enumerations in one TypeLibInfo, which
// registration writes to the registry and containers read through a control's class info.
// Names and help strings are CP932 text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/variant.h"

namespace PLAT_VISIBLE plat {

enum class TypeKind : std::uint8_t { Dispatch, CoClass, Enum };
enum class InvokeKind : std::uint8_t { Func, PropertyGet, PropertyPut };

struct ParamInfo {
    std::string name;             // empty when the library gave none
    VARTYPE type = VT_EMPTY;      // VT_VARIANT for any value; VT_BYREF|x for out-parameters
    bool path = false;            // a BSTR that names a file or folder (dispatch.h's PathText)
};

struct MemberInfo {
    std::string name;
    DISPID id = 0;
    InvokeKind kind = InvokeKind::Func;
    VARTYPE result = VT_EMPTY;     // VT_EMPTY: no result
    std::vector<ParamInfo> params;  // for a put, the indices then the value
};

struct EnumValue {
    std::string name;
    std::int32_t value = 0;
    std::string help;
};

struct TypeInfo {
    TypeKind kind = TypeKind::Dispatch;
    GUID guid;
    std::string name;
    std::string help;
    std::vector<MemberInfo> members;  // Dispatch
    std::vector<EnumValue> values;    // Enum
    // CoClass: its default dispatch interface and its event (source) interface, either may be
    // null; whether containers may create it.
    const TypeInfo* defaultInterface = nullptr;
    const TypeInfo* eventInterface = nullptr;
    bool creatable = true;
    // CoClass of a control: the class ids of the property pages it offers, in order.
    std::vector<GUID> propertyPages;

    // The member of a dispatch interface with that id and kind (Func matches any kind); null
    // when absent.
    const MemberInfo* FindMember(DISPID id) const;
};

struct TypeLibInfo {
    GUID libid;
    std::uint16_t major = 1;
    std::uint16_t minor = 0;
    std::string name;
    std::string help;
    std::string helpFile;
    std::vector<const TypeInfo*> types;

    const TypeInfo* Find(const GUID& guid) const;
    const TypeInfo* FindByName(const std::string& name) const;
};

}  // namespace plat
