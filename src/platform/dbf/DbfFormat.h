#pragma once
// Byte layout of the xBase files this layer reads and writes: the table
// (.DBF), its memo file (.FPT) and its compound index (.CDX). FORMATO.md
// beside this file describes them in prose. All offsets are in bytes.
#include <cstddef>
#include <cstdint>

namespace fisc::dbf::format {

// ---- Table (.DBF) --------------------------------------------------------
inline constexpr std::size_t kTableHeaderSize = 32;   // fixed part
inline constexpr std::size_t kFieldDescriptorSize = 32;
inline constexpr std::uint8_t kFieldTerminator = 0x0D;
inline constexpr std::uint8_t kEndOfFile = 0x1A;
inline constexpr std::uint8_t kRecordLive = ' ';
inline constexpr std::uint8_t kRecordDeleted = '*';
// Visual FoxPro tables carry the path of their database container after
// the field terminator.
inline constexpr std::size_t kVfpBacklinkSize = 263;

// Offsets inside the fixed header.
inline constexpr std::size_t kOffVersion = 0;
inline constexpr std::size_t kOffLastUpdate = 1;      // YY MM DD
inline constexpr std::size_t kOffRecordCount = 4;     // uint32 LE
inline constexpr std::size_t kOffHeaderLength = 8;    // uint16 LE
inline constexpr std::size_t kOffRecordLength = 10;   // uint16 LE
inline constexpr std::size_t kOffTableFlags = 28;
inline constexpr std::size_t kOffCodePage = 29;

// Table flags (byte 28).
inline constexpr std::uint8_t kFlagStructuralCdx = 0x01;
inline constexpr std::uint8_t kFlagHasMemo = 0x02;
inline constexpr std::uint8_t kFlagIsDbc = 0x04;

// Version byte.
inline constexpr std::uint8_t kVerDbase3 = 0x03;
inline constexpr std::uint8_t kVerVisualFoxPro = 0x30;
inline constexpr std::uint8_t kVerVisualFoxProAutoinc = 0x31;
inline constexpr std::uint8_t kVerVisualFoxProVar = 0x32;
inline constexpr std::uint8_t kVerDbase3Memo = 0x83;
inline constexpr std::uint8_t kVerDbase4Memo = 0x8B;
inline constexpr std::uint8_t kVerFoxProMemo = 0xF5;
inline constexpr std::uint8_t kVerFoxBase = 0xFB;

// Field descriptor offsets.
inline constexpr std::size_t kOffFieldName = 0;       // 11 bytes, NUL padded
inline constexpr std::size_t kFieldNameSize = 11;
inline constexpr std::size_t kOffFieldType = 11;
inline constexpr std::size_t kOffFieldDisplacement = 12;  // uint32 LE (VFP)
inline constexpr std::size_t kOffFieldLength = 16;
inline constexpr std::size_t kOffFieldDecimals = 17;
inline constexpr std::size_t kOffFieldFlags = 18;

// Field flags (VFP).
inline constexpr std::uint8_t kFieldSystem = 0x01;
inline constexpr std::uint8_t kFieldNullable = 0x02;
inline constexpr std::uint8_t kFieldBinary = 0x04;

// ---- Memo file (.FPT) ----------------------------------------------------
inline constexpr std::size_t kMemoHeaderSize = 512;
inline constexpr std::size_t kOffMemoNextFree = 0;    // uint32 BE, in blocks
inline constexpr std::size_t kOffMemoBlockSize = 6;   // uint16 BE
inline constexpr std::size_t kMemoBlockHeaderSize = 8; // type BE, length BE
inline constexpr std::uint32_t kMemoTypePicture = 0;
inline constexpr std::uint32_t kMemoTypeText = 1;

// ---- Compound index (.CDX) -----------------------------------------------
inline constexpr std::size_t kCdxPageSize = 512;
inline constexpr std::size_t kCdxTagHeaderSize = 1024;  // header + expressions
inline constexpr std::uint32_t kCdxNoPage = 0xFFFFFFFFu;

// Tag header.
inline constexpr std::size_t kOffTagRoot = 0;         // uint32 LE
inline constexpr std::size_t kOffTagFreeList = 4;     // uint32 LE
inline constexpr std::size_t kOffTagVersion = 8;      // uint32 LE
inline constexpr std::size_t kOffTagKeyLength = 12;   // uint16 LE
inline constexpr std::size_t kOffTagOptions = 14;
inline constexpr std::size_t kOffTagSignature = 15;
inline constexpr std::size_t kOffTagOrder = 502;      // uint16 LE, 1 = desc
inline constexpr std::size_t kOffTagForLength = 506;  // uint16 LE, with NUL
inline constexpr std::size_t kOffTagKeyExprLength = 510;  // uint16 LE
inline constexpr std::size_t kOffTagExpressions = 512;    // key, then FOR

// Tag options (byte 14).
inline constexpr std::uint8_t kOptUnique = 0x01;
inline constexpr std::uint8_t kOptForClause = 0x08;
inline constexpr std::uint8_t kOptCompact = 0x20;
inline constexpr std::uint8_t kOptCompound = 0x40;
inline constexpr std::uint8_t kOptTagList = 0x80;

// Page (node) header, common part.
inline constexpr std::size_t kOffNodeAttributes = 0;  // uint16 LE
inline constexpr std::size_t kOffNodeKeyCount = 2;    // uint16 LE
inline constexpr std::size_t kOffNodeLeft = 4;        // uint32 LE
inline constexpr std::size_t kOffNodeRight = 8;       // uint32 LE
inline constexpr std::uint16_t kNodeInterior = 0;
inline constexpr std::uint16_t kNodeRoot = 1;
inline constexpr std::uint16_t kNodeLeaf = 2;

// Interior page: entries of key + record (uint32 BE) + child (uint32 BE).
inline constexpr std::size_t kOffInteriorEntries = 12;

// Compact leaf page.
inline constexpr std::size_t kOffLeafFreeSpace = 12;  // uint16 LE
inline constexpr std::size_t kOffLeafRecMask = 14;    // uint32 LE
inline constexpr std::size_t kOffLeafDupMask = 18;
inline constexpr std::size_t kOffLeafTrailMask = 19;
inline constexpr std::size_t kOffLeafRecBits = 20;
inline constexpr std::size_t kOffLeafDupBits = 21;
inline constexpr std::size_t kOffLeafTrailBits = 22;
inline constexpr std::size_t kOffLeafInfoBytes = 23;
inline constexpr std::size_t kOffLeafEntries = 24;
inline constexpr std::size_t kLeafDataSize = kCdxPageSize - kOffLeafEntries;  // 488

}  // namespace fisc::dbf::format
