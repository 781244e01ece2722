/*
 * Turns client and server messages into packets and back. Encoding writes a type byte and lets the
 * message's Fields function drive a Writer; decoding checks the packet's size and type byte,
 * builds the matching alternative and lets the same Fields function drive a Reader. The Reader
 * carries the first error and its position through the whole walk, so Fields functions have no
 * error handling of their own, and a message is handed out only if no error was recorded and no
 * byte is left over. Limits are enforced while reading, not while writing. The order of calls in a
 * Fields function, and the order of alternatives in the two variants, are therefore the wire
 * format.
 */
#include "kits/multiplayer/Protocol.h"

#include <cmath>
#include <cstring>
#include <utility>

// Sections: 1. text checks  2. the writer and the reader  3. the fields of every message  4. encode and decode

namespace multiplayer {
namespace {

// --- 1. Text checks ---------------------------------------------------------------------------------------

bool IsUtf8(std::string_view text) {
    // Unsigned bytes keep the mask and range tests below independent of whether char is signed on
    // the platform.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        std::size_t extra = 0;
        std::uint32_t point = 0;
        // The lead byte tells how many continuation bytes follow and gives the top bits of the
        // code point. For C3 A9, extra is 1 and point starts at 3; the loop below makes it (3 <<
        // 6) | 0x29 = 0xE9.
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            point = lead & 0x07;
        } else {
            // A continuation byte without a lead (10xxxxxx), or a lead of 0xF8 and above, cannot
            // start a character.
            return false;
        }
        // i + extra is the index of the character's last byte, so this stops the loop below from
        // reading past the end: E2 82 alone gives 0 + 2 >= 2 and is refused.
        if (i + extra >= size) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
            point = (point << 6) | (bytes[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and points beyond Unicode are not text.
        static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // kSmallest is indexed by the number of continuation bytes. C0 80 decodes to 0, below the
        // 0x80 that a two-byte form must reach, so it is refused as overlong.
        if (point < kSmallest[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// Testing single bytes is enough for UTF-8, because each byte of a multi-byte character is 0x80 or
// above and cannot be mistaken for a control code. The cast matters: with a signed char those
// bytes would be negative and count as below 0x20.
bool HasControlCharacter(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

// --- 2. The writer and the reader -------------------------------------------------------------------------
// Both walk the same Fields() function of a message, so what is written is exactly what is read back.

enum ValueKind : std::uint8_t { kNothing = 0, kBool = 1, kInt = 2, kFloat = 3, kText = 4 };

// The method names and argument positions mirror the Reader's, so that one Fields template
// compiles against either class. Limit arguments are accepted only for that reason and ignored;
// keeping fields within Limits is up to whoever fills the message.
class Writer {
public:
    static constexpr bool kReading = false;
    std::vector<std::uint8_t> bytes;

    void U8(const std::uint8_t& v) { bytes.push_back(v); }
    void I8(const std::int8_t& v) { U8(static_cast<std::uint8_t>(v)); }
    void U16(const std::uint16_t& v) { Raw(v); }
    void I16(const std::int16_t& v) { Raw(v); }
    void U32(const std::uint32_t& v) { Raw(v); }
    void I32(const std::int32_t& v) { Raw(v); }
    void U64(const std::uint64_t& v) { Raw(v); }
    void I64(const std::int64_t& v) { Raw(v); }
    void F32(const float& v) { Raw(v); }
    void Bool(const bool& v) { U8(v ? 1 : 0); }
    void Score(const std::int64_t& v) { I64(v); }
    void Bytes(const PlayerKeyBytes& v) { bytes.insert(bytes.end(), v.begin(), v.end()); }
    void Count(const std::uint8_t& v, std::size_t) { U8(v); }
    void Id(const std::string& v, std::size_t) { Text(v, 0); }
    // Three states in one byte: 0 for absent, 1 for false, 2 for true. Absent has to stay distinct
    // from false, since in a room change it is the only sign that the setting was not given.
    void OptionalBool(const std::optional<bool>& v) { U8(v ? (*v ? 2 : 1) : 0); }
    void Name(const std::string& v, std::size_t = Limits::kNameBytes) { Text(v, 0); }
    // The length counts bytes, not characters, and no terminator is written.
    void Text(const std::string& v, std::size_t) {
        U16(static_cast<std::uint16_t>(v.size()));
        bytes.insert(bytes.end(), v.begin(), v.end());
    }
    void Vec3(const engine::Vec3& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Quat(const engine::Quat& q) {
        F32(q.w);
        F32(q.x);
        F32(q.y);
        F32(q.z);
    }
    void Position(const engine::Vec3& v) { Vec3(v); }
    void Rotation(const engine::Quat& q) { Quat(q); }
    void Velocity(const engine::Vec3& v, float) { Vec3(v); }
    void Input(const float& v, float) { F32(v); }
    void Properties(const PropertyTable& table, std::size_t = 0) {
        // A single byte of count covers the 64 keys one table may hold.
        U8(static_cast<std::uint8_t>(table.size()));
        for (const auto& [key, value] : table) {
            Text(key, 0);
            // The variant's index is sent as the kind, so the order of alternatives in
            // PropertyValue must match ValueKind. Reordering them would change the meaning of the
            // kinds on the wire.
            const auto kind = static_cast<std::uint8_t>(value.index());
            U8(kind);
            // At most one of these four tests succeeds. For Nothing none does, so a removal is
            // just its key and kind 0, with no value bytes.
            if (const bool* b = std::get_if<bool>(&value)) Bool(*b);
            if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) I32(*i);
            if (const float* f = std::get_if<float>(&value)) F32(*f);
            if (const std::string* s = std::get_if<std::string>(&value)) Text(*s, 0);
        }
    }
    template <class T, class Each>
    void List(const std::vector<T>& items, std::size_t, Each each) {
        U16(static_cast<std::uint16_t>(items.size()));
        // The const_cast is needed because Fields takes its message by non-const reference for the
        // Reader's sake. Nothing is modified here: the Writer's methods take const references, and
        // assignments inside Fields are guarded by kReading.
        for (const T& item : items) each(*this, const_cast<T&>(item));
    }

private:
    template <class T>
    void Raw(T v) {
        std::uint8_t raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof(T));  // the machines we run on are little-endian
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
    }
};

// Once an error is recorded, Raw yields zeros and the position stands still, so a Fields function
// can run on to its end harmlessly and the result is discarded afterwards. The span is not owned;
// the packet's bytes must outlive the Reader.
class Reader {
public:
    static constexpr bool kReading = true;
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes(bytes) {}

    DecodeError error = DecodeError::None;
    bool Failed() const { return error != DecodeError::None; }
    bool AtEnd() const { return at == bytes.size(); }
    // Only the first error is kept. The zeros read after a failure could break later rules, such
    // as a rotation of length 0, and would otherwise hide the real cause.
    void Fail(DecodeError e) {
        if (!Failed()) error = e;
    }

    void U8(std::uint8_t& v) { Raw(v); }
    void I8(std::int8_t& v) { Raw(v); }
    void U16(std::uint16_t& v) { Raw(v); }
    void I16(std::int16_t& v) { Raw(v); }
    void U32(std::uint32_t& v) { Raw(v); }
    void I32(std::int32_t& v) { Raw(v); }
    void U64(std::uint64_t& v) { Raw(v); }
    void I64(std::int64_t& v) { Raw(v); }
    /// A score: never below 0.
    void Score(std::int64_t& v) {
        I64(v);
        if (v < 0) Fail(DecodeError::OutOfRange);
    }
    /// A count of rows asked for: 1..limit.
    void Count(std::uint8_t& v, std::size_t limit) {
        U8(v);
        // The Failed() test keeps the 0 left by a truncated read from being judged as a row count.
        if (!Failed() && (v == 0 || v > limit)) Fail(DecodeError::OutOfRange);
    }
    /// An id such as a leaderboard's: a name that may not be empty.
    void Id(std::string& v, std::size_t limit) {
        Name(v, limit);
        // An empty id shares the error kind of an overlong one, as DecodeError describes.
        if (!Failed() && v.empty()) Fail(DecodeError::TextTooLong);
    }
    void Bytes(PlayerKeyBytes& v) {
        for (std::uint8_t& byte : v) U8(byte);
    }
    void F32(float& v) {
        Raw(v);
        // Infinity and NaN stop here, before the range checks. A NaN would slip through those,
        // because comparing it with a limit is false either way.
        if (!std::isfinite(v)) {
            Fail(DecodeError::NotFinite);
            v = 0.0f;
        }
    }
    void Bool(bool& v) {
        std::uint8_t raw = 0;
        U8(raw);
        // Other bytes are refused rather than taken as true, so each bool has exactly one
        // encoding.
        if (raw > 1) Fail(DecodeError::BadValueKind);
        v = raw == 1;
    }
    void OptionalBool(std::optional<bool>& v) {
        std::uint8_t raw = 0;
        U8(raw);
        if (raw > 2) Fail(DecodeError::BadValueKind);
        v = raw == 0 ? std::nullopt : std::optional<bool>(raw == 2);
    }
    // Adds the control-character rule to Text. An empty name passes here; callers that need one,
    // such as Id and the property keys, test for it themselves.
    void Name(std::string& v, std::size_t limit = Limits::kNameBytes) {
        Text(v, limit);
        if (!Failed() && HasControlCharacter(v)) Fail(DecodeError::InvalidText);
    }
    void Text(std::string& v, std::size_t limit) {
        std::uint16_t size = 0;
        U16(size);
        if (Failed()) return;
        // The limit is tested before the remaining bytes, so a claimed length of 300 for a 32-byte
        // name is reported as TextTooLong even when the packet is also cut short.
        if (size > limit) return Fail(DecodeError::TextTooLong);
        // The subtraction cannot wrap, because the position moves only after a check like this one
        // and so never passes the end.
        if (bytes.size() - at < size) return Fail(DecodeError::Truncated);
        v.assign(reinterpret_cast<const char*>(bytes.data() + at), size);
        at += size;
        if (!IsUtf8(v)) Fail(DecodeError::InvalidText);
    }
    void Vec3(engine::Vec3& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Quat(engine::Quat& q) {
        F32(q.w);
        F32(q.x);
        F32(q.y);
        F32(q.z);
    }
    // The semantic limits of a car's state: only refused, never clamped or normalised, so whatever passes
    // arrives exactly as it was sent.
    void Position(engine::Vec3& v) {
        Vec3(v);
        // Each axis is tested by itself and the limit is inclusive: a coordinate of exactly 100000
        // or -100000 still passes.
        if (!Failed() && (std::fabs(v.x) > Limits::kWorldExtent || std::fabs(v.y) > Limits::kWorldExtent ||
                          std::fabs(v.z) > Limits::kWorldExtent))
            Fail(DecodeError::OutOfRange);
    }
    void Rotation(engine::Quat& q) {
        Quat(q);
        // In double: the four squares of a float quaternion near 3e38 would overflow a float.
        const double length = std::sqrt(double{q.w} * q.w + double{q.x} * q.x + double{q.y} * q.y + double{q.z} * q.z);
        // The length may lie up to 0.01 either side of 1. (1, 0.1, 0, 0) has length about 1.005
        // and passes; (1, 0.2, 0, 0) has about 1.02 and is refused, as is a quaternion of zeros.
        if (!Failed() && std::fabs(length - 1.0) > Limits::kRotationTolerance) Fail(DecodeError::OutOfRange);
    }
    void Velocity(engine::Vec3& v, float most) {
        Vec3(v);
        // The limit holds for the length, not for each axis: (800, 800, 0) has length about 1131
        // and is refused at a limit of 1000. The sum is taken in double so that large floats do
        // not overflow when squared.
        if (!Failed() && std::sqrt(double{v.x} * v.x + double{v.y} * v.y + double{v.z} * v.z) > most)
            Fail(DecodeError::OutOfRange);
    }
    /// A driver's input: `lowest` .. 1.
    void Input(float& v, float lowest) {
        F32(v);
        if (!Failed() && (v < lowest || v > 1.0f)) Fail(DecodeError::OutOfRange);
    }
    void Properties(PropertyTable& table, std::size_t limit = Limits::kPropertiesPerMessage) {
        std::uint8_t count = 0;
        U8(count);
        // The default limit is for change messages; records that carry a whole table pass the
        // larger one.
        if (count > limit) return Fail(DecodeError::TooManyEntries);
        for (std::uint8_t n = 0; n < count && !Failed(); ++n) {
            std::string key;
            Name(key, Limits::kKeyBytes);
            // Name accepts an empty text, but a property must have a key.
            if (!Failed() && key.empty()) Fail(DecodeError::TextTooLong);
            std::uint8_t kind = 0;
            U8(kind);
            if (Failed()) return;
            PropertyValue value;
            switch (kind) {
                case kNothing: break;
                // Each case makes the variant hold the right type first, so that std::get can hand
                // out a reference to read into. A value that fails its own check is caught by the
                // Failed() test after the switch.
                case kBool: value.emplace<bool>(); Bool(std::get<bool>(value)); break;
                case kInt: value.emplace<std::int32_t>(); I32(std::get<std::int32_t>(value)); break;
                case kFloat: value.emplace<float>(); F32(std::get<float>(value)); break;
                // Read with Text, not Name, so a text value may contain line breaks and other
                // control characters that a key may not.
                case kText: value.emplace<std::string>(); Text(std::get<std::string>(value), Limits::kTextValueBytes); break;
                default: return Fail(DecodeError::BadValueKind);
            }
            // A key named twice would make the receiver pick one; the message is refused instead.
            if (!Failed() && !table.emplace(std::move(key), std::move(value)).second) Fail(DecodeError::BadValueKind);
        }
    }
    template <class T, class Each>
    void List(std::vector<T>& items, std::size_t limit, Each each) {
        std::uint16_t count = 0;
        U16(count);
        if (Failed()) return;
        // The count is checked before the resize, so a tiny packet claiming 65535 items cannot
        // cause a large allocation.
        if (count > limit) return Fail(DecodeError::TooManyEntries);
        items.resize(count);
        for (T& item : items) {
            if (Failed()) return;
            each(*this, item);
        }
    }

private:
    template <class T>
    void Raw(T& v) {
        // After a failure the output is still set, to zero, so callers that branch on it, such as
        // a loop over a count, see a defined value.
        if (Failed()) {
            v = T{};
            return;
        }
        if (bytes.size() - at < sizeof(T)) {
            v = T{};
            return Fail(DecodeError::Truncated);
        }
        // memcpy works at any alignment, which matters because fields follow each other without
        // padding.
        std::memcpy(&v, bytes.data() + at, sizeof(T));
        at += sizeof(T);
    }

    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

// --- 3. The fields of every message ---------------------------------------------------------------------

template <class A> void Fields(A& a, Hello& m) {
    // The magic and version must stay first: PeekGreeting reads them at fixed offsets.
    a.U32(m.magic); a.U16(m.version); a.Name(m.nickname); a.Bytes(m.playerKey);
}
template <class A> void Fields(A& a, SetNickname& m) { a.Name(m.nickname); }
template <class A> void Fields(A&, JoinLobby&) {}
template <class A> void Fields(A&, LeaveLobby&) {}
template <class A> void Fields(A& a, CreateRoom& m) {
    a.Name(m.name); a.U8(m.maxPlayers); a.Bool(m.visible); a.Bool(m.open); a.U32(m.playerTtlMs); a.Properties(m.properties);
}
template <class A> void Fields(A& a, JoinRoom& m) { a.Name(m.name); a.U64(m.rejoinToken); }
template <class A> void Fields(A&, JoinRandomRoom&) {}
template <class A> void Fields(A& a, LeaveRoom& m) { a.Bool(m.becomeInactive); }
template <class A> void Fields(A& a, SetPlayerProperties& m) { a.I32(m.actor); a.Properties(m.changes); }
template <class A> void Fields(A& a, SetRoomProperties& m) { a.OptionalBool(m.open); a.OptionalBool(m.visible); a.Properties(m.changes); }
template <class A> void Fields(A& a, LoadLevel& m) { a.I32(m.buildIndex); }
template <class A> void Fields(A& a, Instantiate& m) {
    a.I32(m.viewId); a.Text(m.path, Limits::kPathBytes); a.Position(m.position); a.Rotation(m.rotation); a.I32(m.level);
}
template <class A> void Fields(A& a, DestroyObject& m) { a.I32(m.viewId); }
template <class A> void Fields(A& a, RaiseEvent& m) { a.U8(m.code); a.I32(m.level); a.Properties(m.content); }
// A state takes 77 bytes: 12 for the id, sequence and time, 28 for position and rotation, 24 for
// the velocities, 12 for the inputs and 1 for the handbrake. With its type byte SendCarState is
// 78, within the 128 allowed on its channel; an added field has to fit there too.
template <class A> void Fields(A& a, CarState& s) {
    a.I32(s.viewId); a.U32(s.sequence); a.U32(s.sendTimeMs);
    a.Position(s.position); a.Rotation(s.rotation);
    a.Velocity(s.linearVelocity, Limits::kMostSpeed); a.Velocity(s.angularVelocity, Limits::kMostSpin);
    // Steering runs both ways from 0, so its lowest value is -1; the pedals start at 0.
    a.Input(s.steer, -1.0f); a.Input(s.throttle, 0.0f); a.Input(s.brake, 0.0f); a.Bool(s.handbrake);
}
template <class A> void Fields(A& a, SendCarState& m) { Fields(a, m.state); }
template <class A> void Fields(A& a, SubmitScore& m) {
    a.U32(m.request); a.Id(m.leaderboard, Limits::kLeaderboardIdBytes); a.Score(m.score);
}
template <class A> void Fields(A& a, RequestLeaderboard& m) {
    a.U32(m.request); a.Id(m.leaderboard, Limits::kLeaderboardIdBytes); a.Count(m.rows, Limits::kLeaderboardRows);
}

template <class A> void Fields(A& a, Welcome& m) { a.U16(m.version); }
template <class A> void Fields(A& a, Refused& m) {
    // The enum travels through a byte because U8 needs a std::uint8_t to refer to. Only a reading
    // pass copies it back, and the byte is not checked against the enum, so a receiver can meet a
    // reason it has no name for.
    auto reason = static_cast<std::uint8_t>(m.reason);
    a.U8(reason);
    if constexpr (A::kReading) m.reason = static_cast<RefusalReason>(reason);
    a.Text(m.message, Limits::kReasonBytes);
}
template <class A> void Fields(A&, LobbyJoined&) {}
template <class A> void Fields(A&, LobbyLeft&) {}
template <class A> void Fields(A& a, RoomListing& m) {
    a.Name(m.name); a.Bool(m.open); a.Bool(m.visible); a.Bool(m.removedFromList); a.U8(m.playerCount); a.U8(m.maxPlayers);
}
template <class A> void Fields(A& a, RoomList& m) {
    a.List(m.rooms, Limits::kRoomsPerListMessage, [](auto& io, RoomListing& r) { Fields(io, r); });
}
template <class A> void Fields(A& a, PlayerRecord& m) {
    a.I32(m.actor); a.Name(m.nickname); a.Bool(m.inactive); a.I8(m.number);
    // A player's whole table may hold more keys than one change message.
    a.Properties(m.properties, Limits::kPropertiesPerTable);
}
template <class A> void Fields(A& a, RoomJoined& m) {
    a.Bool(m.created); a.Name(m.name); a.U8(m.maxPlayers); a.Bool(m.open); a.Bool(m.visible); a.U32(m.playerTtlMs);
    a.I32(m.localActor); a.I32(m.masterActor); a.I32(m.level); a.U64(m.rejoinToken);
    // Someone joining gets the room's full table, hence the per-table limit instead of the
    // per-message one.
    a.Properties(m.properties, Limits::kPropertiesPerTable);
    a.List(m.players, Limits::kPlayersPerMessage, [](auto& io, PlayerRecord& p) { Fields(io, p); });
}
template <class A> void Fields(A& a, OperationFailed& m) {
    auto op = static_cast<std::uint8_t>(m.operation);
    a.U8(op);
    if constexpr (A::kReading) m.operation = static_cast<Operation>(op);
    a.I16(m.code);
    a.Text(m.message, Limits::kReasonBytes);
}
template <class A> void Fields(A&, RoomLeft&) {}
template <class A> void Fields(A& a, PlayerEntered& m) { Fields(a, m.player); }
template <class A> void Fields(A& a, PlayerLeft& m) { a.I32(m.actor); a.Bool(m.inactive); }
template <class A> void Fields(A& a, MasterChanged& m) { a.I32(m.actor); }
template <class A> void Fields(A& a, PlayerPropertiesChanged& m) { a.I32(m.actor); a.Properties(m.changes); }
template <class A> void Fields(A& a, NicknameChanged& m) { a.I32(m.actor); a.Name(m.nickname); }
template <class A> void Fields(A& a, RoomPropertiesChanged& m) { a.OptionalBool(m.open); a.OptionalBool(m.visible); a.Properties(m.changes); }
template <class A> void Fields(A& a, LevelLoaded& m) { a.I32(m.buildIndex); }
template <class A> void Fields(A& a, PlayerNumbers& m) {
    a.List(m.numbers, Limits::kPlayersPerMessage, [](auto& io, PlayerNumber& n) { io.I32(n.actor); io.I8(n.number); });
}
// The nested message is written in place, without a type byte, so the same position and rotation
// checks apply as for the client's Instantiate.
template <class A> void Fields(A& a, ObjectInstantiated& m) { a.I32(m.owner); Fields(a, m.object); }
template <class A> void Fields(A& a, ObjectDestroyed& m) { a.I32(m.viewId); }
template <class A> void Fields(A& a, EventRaised& m) { a.I32(m.sender); Fields(a, m.event); }
template <class A> void Fields(A& a, CarStateRelayed& m) { a.I32(m.sender); Fields(a, m.state); }
template <class A> void Fields(A& a, ScoreSubmitted& m) { a.U32(m.request); a.Bool(m.stored); }
template <class A> void Fields(A& a, LeaderboardRow& m) { a.I32(m.rank); a.Name(m.player); a.Score(m.score); }
template <class A> void Fields(A& a, LeaderboardPage& m) {
    // Name rather than Id, so a page with an empty leaderboard id still decodes.
    a.U32(m.request); a.Bool(m.available); a.Name(m.leaderboard, Limits::kLeaderboardIdBytes);
    a.List(m.rows, Limits::kLeaderboardRows, [](auto& io, LeaderboardRow& r) { Fields(io, r); });
    // A flag byte says whether the asker's own row follows. The Writer takes it from m.own; the
    // Reader overwrites it with the byte received and creates an empty row, so the last line does
    // the right thing in both directions.
    bool hasOwn = m.own.has_value();
    a.Bool(hasOwn);
    if constexpr (A::kReading) {
        if (hasOwn) m.own.emplace();
    }
    if (m.own) Fields(a, *m.own);
}

template <class A> void Fields(A& a, Redirected& m) {
    a.Name(m.room); a.Name(m.host, Limits::kHostBytes); a.U16(m.port);
}

// --- 4. Encode and decode -------------------------------------------------------------------------------
// The type byte is the message's place in its variant, plus one; server messages set the high bit, so a
// message sent the wrong way never decodes as another one.

constexpr std::uint8_t kServerBit = 0x80;

// Hello, at index 0, gets type 1 and Welcome gets 0x81. New messages belong at the end of their
// variant, since inserting one earlier shifts the type byte of those after it.
template <class Variant>
std::vector<std::uint8_t> EncodeVariant(const Variant& message, std::uint8_t typeBase) {
    Writer writer;
    writer.bytes.reserve(64);
    writer.U8(static_cast<std::uint8_t>(typeBase + message.index() + 1));
    std::visit([&](const auto& m) { Fields(writer, const_cast<std::decay_t<decltype(m)>&>(m)); }, message);
    // bytes is a member, not a local variable, so without the move it would be copied.
    return std::move(writer.bytes);
}

template <class Variant, std::size_t... I>
bool ReadAlternative(Reader& reader, std::size_t index, Variant& out, std::index_sequence<I...>) {
    return ((index == I ? (Fields(reader, out.template emplace<I>()), true) : false) || ...);
}

template <class Variant>
Decoded<Variant> DecodeVariant(std::span<const std::uint8_t> bytes, std::uint8_t typeBase, std::size_t limit) {
    Decoded<Variant> result;
    if (bytes.empty()) {
        result.error = DecodeError::Empty;
        return result;
    }
    // Size is judged before anything is parsed; a packet of exactly the limit passes.
    if (bytes.size() > limit) {
        result.error = DecodeError::TooLarge;
        return result;
    }
    const std::uint8_t type = bytes[0];
    // With base 0 this accepts 1 to 17, with 0x80 it accepts 0x81 to 0x97, the sizes of the two
    // variants. It also guarantees that ReadAlternative finds a match.
    if (type <= typeBase || type > typeBase + std::variant_size_v<Variant>) {
        result.error = DecodeError::UnknownType;
        return result;
    }
    Reader reader(bytes.subspan(1));
    Variant message;
    ReadAlternative(reader, type - typeBase - 1u, message, std::make_index_sequence<std::variant_size_v<Variant>>());
    // Checked only after a clean read, so an earlier error keeps its own kind. A JoinLobby, which
    // has no fields, is refused if even one byte follows its type.
    if (!reader.Failed() && !reader.AtEnd()) reader.Fail(DecodeError::TrailingBytes);
    result.error = reader.error;
    // The message is set exactly when the error is None, so callers may test either.
    if (!reader.Failed()) result.message = std::move(message);
    return result;
}

}  // namespace

// There is no default case, so a compiler that warns about unhandled enumerators will point at a
// kind added without a name. Count and values outside the enum give "?".
const char* DecodeErrorName(DecodeError error) {
    switch (error) {
        case DecodeError::None: return "none";
        case DecodeError::Empty: return "empty";
        case DecodeError::TooLarge: return "too large";
        case DecodeError::UnknownType: return "unknown type";
        case DecodeError::Truncated: return "truncated";
        case DecodeError::TrailingBytes: return "trailing bytes";
        case DecodeError::TextTooLong: return "text too long";
        case DecodeError::InvalidText: return "invalid text";
        case DecodeError::TooManyEntries: return "too many entries";
        case DecodeError::BadValueKind: return "bad value kind";
        case DecodeError::NotFinite: return "not finite";
        case DecodeError::OutOfRange: return "out of range";
        case DecodeError::Count: break;
    }
    return "?";
}

std::vector<std::uint8_t> Encode(const ClientMessage& message) { return EncodeVariant(message, 0); }
std::vector<std::uint8_t> Encode(const ServerMessage& message) { return EncodeVariant(message, kServerBit); }

Decoded<ClientMessage> DecodeClientMessage(std::span<const std::uint8_t> bytes) {
    return DecodeVariant<ClientMessage>(bytes, 0, Limits::kClientMessageBytes);
}
Decoded<ServerMessage> DecodeServerMessage(std::span<const std::uint8_t> bytes) {
    return DecodeVariant<ServerMessage>(bytes, kServerBit, Limits::kServerMessageBytes);
}

// Returns nothing if the packet cannot be a greeting by size or type. The magic is not compared
// here; that is left to the caller.
std::optional<GreetingHeader> PeekGreeting(std::span<const std::uint8_t> bytes) {
    constexpr std::uint8_t kHelloType = 1;  // Hello is the first client message
    // Ties the constant to the variant: moving Hello from first place would change its type byte,
    // and this stops the build.
    static_assert(std::is_same_v<std::variant_alternative_t<0, ClientMessage>, Hello>);
    // Seven bytes are the type, four of magic and two of version, which is why the copies below
    // start at offsets 1 and 5.
    if (bytes.size() < 7 || bytes.size() > Limits::kClientMessageBytes || bytes[0] != kHelloType) return std::nullopt;
    GreetingHeader header;
    std::memcpy(&header.magic, bytes.data() + 1, sizeof header.magic);
    std::memcpy(&header.version, bytes.data() + 5, sizeof header.version);
    return header;
}

Channel ChannelOf(const ClientMessage& message) {
    return std::holds_alternative<SendCarState>(message) ? Channel::CarStates : Channel::Reliable;
}
Channel ChannelOf(const ServerMessage& message) {
    return std::holds_alternative<CarStateRelayed>(message) ? Channel::CarStates : Channel::Reliable;
}

// Measures by really encoding into a scratch Writer, so the result cannot drift from the wire
// format. An empty table takes 1 byte; one with key "ab" and an int takes 1 + (2 + 2) + 1 + 4 =
// 10.
std::size_t EncodedSize(const PropertyTable& table) {
    Writer writer;
    writer.Properties(table);
    return writer.bytes.size();
}

// Matches the Reader's rules for a Name but also refuses an empty one. The limit is in bytes, so
// 16 two-byte letters already fill it.
bool IsValidName(std::string_view name) {
    return !name.empty() && name.size() <= Limits::kNameBytes && IsUtf8(name) && !HasControlCharacter(name);
}

}  // namespace multiplayer
