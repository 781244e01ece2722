#pragma once
// The lobby's room list: keeps every open, listed room the service reported (its updates carry only what
// changed) and shows them by name a page at a time, with previous and next buttons once they fill more than
// one page.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "kits/multiplayer/RoomTypes.h"

namespace engine {
class Button;
class SceneObject;
class TextLabel;
}  // namespace engine

namespace game {

class RoomListEntry;

class PagedRoomList : public engine::Component {
public:
    /// Lines on one page: the card's two columns of four.
    static constexpr int kRoomsPerPage = 8;

    /// Makes one room line under the given parent; `row` counts the page's lines from 0.
    std::function<RoomListEntry&(engine::SceneObject& parent, int row)> lineTemplate;
    engine::Handle<engine::SceneObject> pageBar;  ///< the page caption and buttons, shown with two pages or more
    engine::Handle<engine::TextLabel> pageText;   ///< "PAGE 2 / 3"
    engine::Handle<engine::Button> previousButton;  ///< takes input when there is an earlier page
    engine::Handle<engine::Button> nextButton;      ///< takes input when there is a later page

    /// Takes in a room list update (rooms that appeared, changed or closed) and shows the page again.
    void Update(const std::vector<multiplayer::RoomInfo>& changes);
    /// Forgets every room (the lobby was left or the connection lost).
    void Clear();
    void ShowNextPage();
    void ShowPreviousPage();

    /// The page shown, from 0; it stays put while rooms come and go, and moves back when its rooms are gone.
    int Page() const { return page; }
    int PageCount() const;
    std::size_t RoomCount() const { return rooms.size(); }
    /// The lines of the page shown, by room name.
    const std::map<std::string, engine::Handle<engine::SceneObject>>& Lines() const { return lines; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void ShowPage();
    void DropLines();

    std::map<std::string, multiplayer::RoomInfo> rooms;  // by name, the order they are shown in
    std::map<std::string, engine::Handle<engine::SceneObject>> lines;
    int page = 0;
    engine::Connection previousClicked;
    engine::Connection nextClicked;
};

}  // namespace game
