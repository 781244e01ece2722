// Round trips of every message and the decoder's answer to each kind of malformed input.

#include "kits/multiplayer/Protocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace multiplayer {
namespace {

// Encodes messages between game client and server to bytes, decodes them again, and checks that
// well-formed ones survive while malformed ones are refused with the expected error. The Sample
// builders supply valid messages; the round-trip test re-encodes what it decoded, and the
// cut-short test feeds the same bytes in at each shorter length. The malformed cases start from
// valid bytes or a valid car state and spoil one thing, so they depend on both the encoder's byte
// layout and the samples staying within the limits. Encode writes out-of-range values without
// complaint, which is what lets the tests build bad messages at all.
CarState SampleCar() {
    CarState car;
    car.viewId = 2001;
    car.sequence = 77;
    car.sendTimeMs = 123456;
    car.position = {1.5f, -2.0f, 300.25f};
    // Two components of 0.7071 give a length of about 0.99999, not exactly 1, so this sample
    // decodes only because rotations are allowed a small tolerance.
    car.rotation = engine::Quat(0.7071f, 0.0f, 0.7071f, 0.0f);
    car.linearVelocity = {10.0f, 0.0f, -3.0f};
    car.angularVelocity = {0.0f, 1.25f, 0.0f};
    car.steer = -0.5f;
    car.throttle = 1.0f;
    car.brake = 0.25f;
    car.handbrake = true;
    return car;
}

// One entry for each of five value types, the key with no value included, so each message that
// carries properties exercises them together. The number is spelled std::int32_t and the text
// std::string to fix which type is stored.
PropertyTable SampleProperties() {
    return {{"IsPlayerReady", true}, {"PlayerLives", std::int32_t{3}}, {"lap", 1.5f}, {"car", std::string("Vireo")},
            {"gone", Nothing{}}};
}

PlayerRecord SamplePlayer() { return {4, "Ana", true, 3, SampleProperties()}; }

// A new client message needs an entry here, or the round-trip test fails on its count of kinds.
// The values must lie within the decoder's limits, since the tests expect each entry to decode.
// The room token has eight different bytes, so a dropped or swapped byte would change it.
std::vector<ClientMessage> ClientSamples() {
    return {Hello{kProtocolMagic, kProtocolVersion, "Player 1234", {0x00, 0xFF, 0x80, 0x7F, 1, 2, 3, 4, 5, 6, 7, 8}},
            SetNickname{"Zoë"},
            JoinLobby{},
            LeaveLobby{},
            CreateRoom{"Room 1", 6, false, true, 30000, SampleProperties()},
            JoinRoom{"Room 1", 0x1122334455667788ull},
            JoinRandomRoom{},
            LeaveRoom{true},
            SetPlayerProperties{3, SampleProperties()},
            SetRoomProperties{false, std::nullopt, SampleProperties()},
            LoadLevel{2},
            Instantiate{3001, "NetworkedCars/Vireo", {1, 2, 3}, engine::Quat(0.5f, 0.5f, 0.5f, 0.5f), 2},
            DestroyObject{3001},
            RaiseEvent{9, 2, SampleProperties()},
            SendCarState{SampleCar()},
            SubmitScore{7, "LB_DRIFT_SCORE_001", 6891},
            RequestLeaderboard{8, "LB_DRIFT_SCORE_001", static_cast<std::uint8_t>(Limits::kLeaderboardRows)}};
}

// Holds 24 entries for 23 kinds: LeaderboardPage appears twice, once with the asker's own row and
// once without, so both shapes go through the codec. RoomPropertiesChanged leaves out its first
// optional flag where the client's SetRoomProperties leaves out the second, so absent flags are
// tried in either place.
std::vector<ServerMessage> ServerSamples() {
    return {Welcome{},
            Refused{RefusalReason::ProtocolMismatch, "wrong version"},
            LobbyJoined{},
            LobbyLeft{},
            RoomList{{{"A", true, true, false, 3, 8}, {"B", false, true, true, 0, 2}}},
            RoomJoined{true, "A", 8, true, false, 5000, 2, 1, 3, 99, SampleProperties(), {SamplePlayer(), SamplePlayer()}},
            OperationFailed{Operation::JoinRoom, kRoomFull, "full"},
            RoomLeft{},
            PlayerEntered{SamplePlayer()},
            PlayerLeft{5, true},
            MasterChanged{2},
            PlayerPropertiesChanged{2, SampleProperties()},
            NicknameChanged{2, "Bo"},
            RoomPropertiesChanged{std::nullopt, true, SampleProperties()},
            LevelLoaded{4},
            PlayerNumbers{{{1, 0}, {2, 1}, {4, 2}}},
            ObjectInstantiated{2, Instantiate{2001, "NetworkedCars/Vireo", {4, 5, 6}, engine::Quat(1, 0, 0, 0), -1}},
            ObjectDestroyed{2001},
            EventRaised{2, RaiseEvent{1, -1, SampleProperties()}},
            CarStateRelayed{2, SampleCar()},
            ScoreSubmitted{7, true},
            LeaderboardPage{8, true, "LB_DRIFT_SCORE_001", {{1, "Ada", 6891}, {2, "Bo", 0}}, LeaderboardRow{40, "Cy", 0}},
            LeaderboardPage{9, false, "LB", {}, std::nullopt},
            Redirected{"Harbour", "rooms-2.example.net", 27016}};
}

TEST(ProtocolTest, EveryMessageComesBackAsItWasSent) {
    // Sets of variant indexes, not counters, because one kind may have several samples.
    std::set<std::size_t> clientKinds, serverKinds;
    for (const ClientMessage& sent : ClientSamples()) {
        const auto bytes = Encode(sent);
        const auto decoded = DecodeClientMessage(bytes);
        // Stops the test on failure, since the lines below dereference the decoded message.
        ASSERT_TRUE(decoded.message) << "client message " << sent.index() << ": " << DecodeErrorName(decoded.error);
        EXPECT_EQ(decoded.message->index(), sent.index());
        // Comparing bytes covers all the kinds without needing an equality for each message type.
        // A field the encoder left out would go unnoticed here, which is why
        // DecodedFieldsKeepTheirValues looks at the values themselves.
        EXPECT_EQ(Encode(*decoded.message), bytes) << "client message " << sent.index();
        clientKinds.insert(sent.index());
    }
    for (const ServerMessage& sent : ServerSamples()) {
        const auto bytes = Encode(sent);
        const auto decoded = DecodeServerMessage(bytes);
        ASSERT_TRUE(decoded.message) << "server message " << sent.index() << ": " << DecodeErrorName(decoded.error);
        EXPECT_EQ(decoded.message->index(), sent.index());
        EXPECT_EQ(Encode(*decoded.message), bytes) << "server message " << sent.index();
        serverKinds.insert(sent.index());
    }
    // Compares the kinds seen with the number of alternatives in the variant, so adding a message
    // without a sample fails here and not silently.
    EXPECT_EQ(clientKinds.size(), std::variant_size_v<ClientMessage>) << "a client message kind has no sample";
    EXPECT_EQ(serverKinds.size(), std::variant_size_v<ServerMessage>) << "a server message kind has no sample";
}

// A game that knows no redirect still reads every message it knew: the redirect came after them, and none of theirs
// moved.
TEST(ProtocolTest, TheRedirectCameAfterEveryOlderServerMessage) {
    // The first byte of a server message is 0x80 plus its number, counted from 1: Welcome is 0x81,
    // LeaderboardPage 0x96 and Redirected 0x97. Inserting a kind before an older one would shift
    // these numbers, and games already built would misread the messages; new kinds belong at the
    // end.
    EXPECT_EQ(Encode(ServerMessage{Welcome{}})[0], 0x81);
    EXPECT_EQ(Encode(ServerMessage{LeaderboardPage{}})[0], 0x80 + 22);
    const auto bytes = Encode(ServerMessage{Redirected{"Harbour", "10.0.0.7", 27016}});
    EXPECT_EQ(bytes[0], 0x80 + 23);
    const auto decoded = DecodeServerMessage(bytes);
    ASSERT_TRUE(decoded.message);
    const auto& redirect = std::get<Redirected>(*decoded.message);
    EXPECT_EQ(redirect.room, "Harbour");
    EXPECT_EQ(redirect.host, "10.0.0.7");
    EXPECT_EQ(redirect.port, 27016);
    // A host with a control character in it is no host.
    EXPECT_FALSE(DecodeServerMessage(Encode(ServerMessage{Redirected{"Harbour", "evil\nhost", 1}})).message);
}

TEST(ProtocolTest, DecodedFieldsKeepTheirValues) {
    const auto car = DecodeServerMessage(Encode(ServerMessage{CarStateRelayed{7, SampleCar()}}));
    ASSERT_TRUE(car.message);
    const auto& relayed = std::get<CarStateRelayed>(*car.message);
    EXPECT_EQ(relayed.sender, 7);
    // Exact equality is right even for the floats, since they cross the wire unrounded.
    EXPECT_EQ(relayed.state, SampleCar());

    // Zero, 0x80, 0xFE and 0xFF are among the bytes, so treating the key as text or as signed
    // numbers would show.
    const PlayerKeyBytes key{0xFF, 0, 0x80, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xFE};
    const auto hello = DecodeClientMessage(Encode(ClientMessage{Hello{kProtocolMagic, kProtocolVersion, "Ada", key}}));
    ASSERT_TRUE(hello.message);
    EXPECT_EQ(std::get<Hello>(*hello.message).playerKey, key);

    const auto props = DecodeClientMessage(Encode(ClientMessage{SetPlayerProperties{3, SampleProperties()}}));
    ASSERT_TRUE(props.message);
    EXPECT_EQ(std::get<SetPlayerProperties>(*props.message).changes, SampleProperties());

    // A score beyond 32 bits survives, and the asker's own row comes back only when it was sent.
    const auto score = DecodeClientMessage(Encode(ClientMessage{SubmitScore{3, "B", std::int64_t{1} << 40}}));
    ASSERT_TRUE(score.message);
    // Cut to 32 bits, 2 to the power 40 would come back as 0.
    EXPECT_EQ(std::get<SubmitScore>(*score.message).score, std::int64_t{1} << 40);
    const LeaderboardPage page{4, true, "B", {{1, "Ada", 10}}, LeaderboardRow{12, "Cy", 3}};
    const auto withOwn = DecodeServerMessage(Encode(ServerMessage{page}));
    ASSERT_TRUE(withOwn.message);
    EXPECT_EQ(std::get<LeaderboardPage>(*withOwn.message).rows, page.rows);
    EXPECT_EQ(std::get<LeaderboardPage>(*withOwn.message).own, page.own);
    const auto withoutOwn = DecodeServerMessage(Encode(ServerMessage{LeaderboardPage{4, true, "B", {}, std::nullopt}}));
    ASSERT_TRUE(withoutOwn.message);
    EXPECT_FALSE(std::get<LeaderboardPage>(*withoutOwn.message).own);
}

// Tries each length from 0 up to one byte short of the whole. No shorter form may pass for a
// complete message: a LeaderboardPage that loses its own row at the end must be refused, not read
// as a page sent without one.
TEST(ProtocolTest, EveryCutShortMessageIsRefused) {
    auto checkPrefixes = [](const std::vector<std::uint8_t>& bytes, auto decode) {
        for (std::size_t size = 0; size < bytes.size(); ++size) {
            const auto decoded = decode(std::span(bytes.data(), size));
            EXPECT_FALSE(decoded.message) << "a message cut to " << size << " of " << bytes.size() << " bytes decoded";
        }
    };
    // A message of one byte has only the empty prefix, which the longer ones already try at size
    // 0.
    for (const ClientMessage& m : ClientSamples())
        if (Encode(m).size() > 1) checkPrefixes(Encode(m), [](auto s) { return DecodeClientMessage(s); });
    for (const ServerMessage& m : ServerSamples())
        if (Encode(m).size() > 1) checkPrefixes(Encode(m), [](auto s) { return DecodeServerMessage(s); });
}

// Bytes of a message with one field changed by hand.
std::vector<std::uint8_t> Bytes(const ClientMessage& message) { return Encode(message); }
// Takes the bytes by value, so the shared originals stay intact for the other cases. An index past
// the end throws and does not write outside the buffer.
std::vector<std::uint8_t> With(std::vector<std::uint8_t> bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

TEST(ProtocolTest, EachKindOfMalformedInputIsNamed) {
    const std::string longName(Limits::kNameBytes + 1, 'x');
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    CarState notFinite = SampleCar();
    notFinite.position.y = nan;
    PropertyTable tooMany;
    // The loop runs up to and including the limit, which makes one property too many, each under
    // its own key.
    for (int i = 0; i <= static_cast<int>(Limits::kPropertiesPerMessage); ++i) tooMany["k" + std::to_string(i)] = true;
    // A JoinRoom for "ab": type, length (2 bytes), 'a', 'b', then the 8-byte token.
    const auto joinAb = Bytes(JoinRoom{"ab", 0});
    // A SetPlayerProperties with one bool "k": type, actor (4), count, key length (2), 'k', kind, value.
    const auto oneBool = Bytes(SetPlayerProperties{1, {{"k", true}}});
    auto twice = Bytes(SetPlayerProperties{1, {{"k", true}}});
    // Byte 5 is the count and the entry fills bytes 6 to 10, so copying those gives a 16-byte
    // message with "k" in it twice. Without raising the count the copy would be bytes after the
    // last field, a different error. It is put together by hand because a PropertyTable holds a
    // key once.
    twice[5] = 2;
    twice.insert(twice.end(), oneBool.begin() + 6, oneBool.end());  // the same key again

    // A car state with one field taken beyond what any car can be.
    const auto car = [](auto change) {
        // Starting from a valid car leaves the changed field as the one reason for a refusal.
        CarState state = SampleCar();
        change(state);
        return Bytes(SendCarState{state});
    };
    // Still a finite float, so it must be refused as out of range and not as NotFinite. Its square
    // overflows to infinity, which a length check has to survive.
    const float huge = 3e38f;

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        DecodeError expected;
    };
    // The offsets follow the layouts above: in joinAb byte 3 is 'a' and byte 4 is 'b'; in oneBool
    // byte 6 is the low byte of the key length, 9 the kind and 10 the value. The oversized message
    // is filled with 3, a valid type number, yet TooLarge is expected, so size is judged before
    // content. 0xC0 0x81 is a two-byte spelling of U+0001, which UTF-8 forbids. Speeds of 800 and
    // 800 make about 1131 together.
    const std::vector<Case> cases = {
        {"nothing at all", {}, DecodeError::Empty},
        {"one byte over the client limit", std::vector<std::uint8_t>(Limits::kClientMessageBytes + 1, 3), DecodeError::TooLarge},
        {"type 0", {0}, DecodeError::UnknownType},
        {"a type past the last client message", {std::uint8_t(std::variant_size_v<ClientMessage> + 1)}, DecodeError::UnknownType},
        {"a server message sent to the server", Encode(ServerMessage{Welcome{}}), DecodeError::UnknownType},
        {"a field cut off", {joinAb.begin(), joinAb.end() - 1}, DecodeError::Truncated},
        {"a byte after the last field", [&] { auto b = joinAb; b.push_back(0); return b; }(), DecodeError::TrailingBytes},
        {"a room name over the limit", Bytes(JoinRoom{longName, 0}), DecodeError::TextTooLong},
        {"an empty property key", With(oneBool, 6, 0), DecodeError::TextTooLong},
        {"a name that is not UTF-8", With(joinAb, 3, 0xFF), DecodeError::InvalidText},
        {"a control character in a name", With(joinAb, 3, '\n'), DecodeError::InvalidText},
        {"an overlong UTF-8 form", [&] { auto b = joinAb; b[3] = 0xC0; b[4] = 0x81; return b; }(), DecodeError::InvalidText},
        {"more properties than a message may carry", Bytes(SetPlayerProperties{1, tooMany}), DecodeError::TooManyEntries},
        {"a property value of no known kind", With(oneBool, 9, 9), DecodeError::BadValueKind},
        {"a bool that is neither 0 nor 1", With(oneBool, 10, 2), DecodeError::BadValueKind},
        {"the same key twice", twice, DecodeError::BadValueKind},
        {"a position that is not a number", Bytes(SendCarState{notFinite}), DecodeError::NotFinite},
        {"a position of 3e38", car([&](CarState& c) { c.position.x = huge; }), DecodeError::OutOfRange},
        {"a position just outside the world", car([](CarState& c) { c.position.y = -Limits::kWorldExtent * 1.001f; }),
         DecodeError::OutOfRange},
        {"a car spawned outside the world",
         Bytes(Instantiate{1001, "NetworkedCars/A", {0, 0, huge}, engine::Quat(1, 0, 0, 0), 2}),
         DecodeError::OutOfRange},
        {"a rotation of length 0", car([](CarState& c) { c.rotation = engine::Quat(0, 0, 0, 0); }),
         DecodeError::OutOfRange},
        {"a rotation of length 2", car([](CarState& c) { c.rotation = engine::Quat(2, 0, 0, 0); }),
         DecodeError::OutOfRange},
        {"a rotation of 3e38", car([&](CarState& c) { c.rotation = engine::Quat(huge, huge, 0, 0); }),
         DecodeError::OutOfRange},
        {"a car spawned with a rotation that is none",
         Bytes(Instantiate{1001, "NetworkedCars/A", {}, engine::Quat(0.5f, 0, 0, 0), 2}), DecodeError::OutOfRange},
        {"a speed no car reaches", car([](CarState& c) { c.linearVelocity = {0, 0, -Limits::kMostSpeed - 1}; }),
         DecodeError::OutOfRange},
        {"a speed over the limit only as a whole", car([](CarState& c) { c.linearVelocity = {800, 800, 0}; }),
         DecodeError::OutOfRange},
        {"a spin no car reaches", car([](CarState& c) { c.angularVelocity = {Limits::kMostSpin + 1, 0, 0}; }),
         DecodeError::OutOfRange},
        {"steering past full lock", car([](CarState& c) { c.steer = -1.5f; }), DecodeError::OutOfRange},
        {"a throttle below 0", car([](CarState& c) { c.throttle = -0.1f; }), DecodeError::OutOfRange},
        {"a brake past 1", car([](CarState& c) { c.brake = 2.0f; }), DecodeError::OutOfRange},
        {"a negative score", Bytes(SubmitScore{1, "LB", -1}), DecodeError::OutOfRange},
        {"an empty leaderboard id", Bytes(SubmitScore{1, "", 5}), DecodeError::TextTooLong},
        {"a leaderboard id over the limit", Bytes(SubmitScore{1, std::string(Limits::kLeaderboardIdBytes + 1, 'b'), 5}),
         DecodeError::TextTooLong},
        {"a control character in a leaderboard id", Bytes(RequestLeaderboard{1, "L\tB", 10}), DecodeError::InvalidText},
        {"no rows asked for", Bytes(RequestLeaderboard{1, "LB", 0}), DecodeError::OutOfRange},
        {"more rows than a request may ask for",
         Bytes(RequestLeaderboard{1, "LB", static_cast<std::uint8_t>(Limits::kLeaderboardRows + 1)}), DecodeError::OutOfRange},
    };
    for (const Case& c : cases) {
        const auto decoded = DecodeClientMessage(c.bytes);
        EXPECT_FALSE(decoded.message) << c.what;
        // The kind of error is checked too, because a case could otherwise be refused for a reason
        // it was not built to test.
        EXPECT_EQ(decoded.error, c.expected) << c.what << ": got " << DecodeErrorName(decoded.error);
    }
}

// The limits are inclusive: names, keys and text values of exactly the greatest length decode, and
// one byte more in a key or value does not.
TEST(ProtocolTest, ValuesAtTheirLimitsDecode) {
    const std::string name(Limits::kNameBytes, 'n');
    const std::string value(Limits::kTextValueBytes, 'v');
    const std::string key(Limits::kKeyBytes, 'k');
    EXPECT_TRUE(DecodeClientMessage(Encode(ClientMessage{JoinRoom{name, 0}})).message);
    EXPECT_TRUE(DecodeClientMessage(Encode(ClientMessage{SetPlayerProperties{1, {{key, value}}}})).message);
    EXPECT_FALSE(DecodeClientMessage(Encode(ClientMessage{SetPlayerProperties{1, {{key, value + "v"}}}})).message);
    EXPECT_FALSE(DecodeClientMessage(Encode(ClientMessage{SetPlayerProperties{1, {{key + "k", value}}}})).message);
    // A car state at every edge of the world and of its travel arrives bit for bit as it was sent, a rotation
    // a little off length 1 (as a float quaternion is after many steps) included.
    CarState edge = SampleCar();
    edge.position = {Limits::kWorldExtent, -Limits::kWorldExtent, 0.0f};
    // Nine tenths of the tolerance keeps the length clearly inside it, where rounding cannot tip
    // it over.
    edge.rotation = engine::Quat(1.0f + Limits::kRotationTolerance * 0.9f, 0.0f, 0.0f, 0.0f);
    edge.linearVelocity = {0.0f, Limits::kMostSpeed, 0.0f};
    edge.angularVelocity = {0.0f, 0.0f, -Limits::kMostSpin};
    edge.steer = -1.0f;
    edge.throttle = 0.0f;
    edge.brake = 1.0f;
    const auto sent = Encode(ServerMessage{CarStateRelayed{2, edge}});
    const auto relayed = DecodeServerMessage(sent);
    ASSERT_TRUE(relayed.message) << DecodeErrorName(relayed.error);
    EXPECT_EQ(std::get<CarStateRelayed>(*relayed.message).state, edge);
    // Equal bytes show that the decoder neither clamps values nor normalises the rotation; it
    // accepts a state as it is or refuses it.
    EXPECT_EQ(Encode(*relayed.message), sent);
    CarState beyond = edge;  // the server's relay is read with the same limits
    beyond.steer = 1.01f;
    EXPECT_EQ(DecodeServerMessage(Encode(ServerMessage{CarStateRelayed{2, beyond}})).error, DecodeError::OutOfRange);
    // The server's transport drops a client whose car-state message is longer than this.
    EXPECT_LE(Encode(ClientMessage{SendCarState{}}).size(), Limits::kCarStateMessageBytes);
}

// The limit counts bytes, not letters: "Zoë" is four bytes in UTF-8. Spaces and letters beyond
// ASCII are allowed, control characters are not.
TEST(ProtocolTest, NamesAreCheckedAsTheLobbyShowsThem) {
    EXPECT_TRUE(IsValidName("Player 1234"));
    EXPECT_TRUE(IsValidName("Zoë"));
    EXPECT_FALSE(IsValidName(""));
    EXPECT_FALSE(IsValidName("tab\there"));
    EXPECT_FALSE(IsValidName(std::string(Limits::kNameBytes + 1, 'x')));
    // ED A0 80 has the shape of a three-byte sequence but stands for U+D800, so checking only lead
    // and continuation bytes would let it through.
    EXPECT_FALSE(IsValidName("\xED\xA0\x80"));  // a UTF-16 surrogate written as UTF-8
}

}  // namespace
}  // namespace multiplayer
