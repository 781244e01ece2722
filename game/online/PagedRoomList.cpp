/*
 * Keeps the known rooms in a map sorted by name and rebuilds the visible lines from it after every
 * update, clear or page turn. ShowPage is the one place that creates lines and sets the caption
 * and buttons, so whatever changes rooms or page must call it afterwards.
 */
#include "game/online/PagedRoomList.h"

#include <algorithm>
#include <iterator>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "game/online/RoomListEntry.h"

namespace game {

void PagedRoomList::OnEnable() {
    if (engine::Button* button = previousButton.Get()) previousClicked = button->onClick.Connect([this] { ShowPreviousPage(); });
    if (engine::Button* button = nextButton.Get()) nextClicked = button->onClick.Connect([this] { ShowNextPage(); });
}

void PagedRoomList::OnDisable() {
    previousClicked.Disconnect();
    nextClicked.Disconnect();
}

void PagedRoomList::Update(const std::vector<multiplayer::RoomInfo>& changes) {
    for (const multiplayer::RoomInfo& room : changes) {
        // An update names only changed rooms, so rooms it leaves out stay; erasing a name that was
        // never listed does nothing.
        if (!room.open || !room.visible || room.removedFromList)
            rooms.erase(room.name);
        else
            rooms[room.name] = room;
    }
    ShowPage();
}

void PagedRoomList::Clear() {
    rooms.clear();
    page = 0;
    ShowPage();
}

int PagedRoomList::PageCount() const {
    // Rounds up: 16 rooms give 23 / 8 = 2 pages, 17 give 24 / 8 = 3. An empty list still counts as
    // one page, which keeps page at 0 or above when it is clamped.
    return std::max(1, (static_cast<int>(rooms.size()) + kRoomsPerPage - 1) / kRoomsPerPage);
}

void PagedRoomList::ShowNextPage() {
    if (page + 1 >= PageCount()) return;
    ++page;
    ShowPage();
}

void PagedRoomList::ShowPreviousPage() {
    if (page == 0) return;
    --page;
    ShowPage();
}

void PagedRoomList::DropLines() {
    // A line's object may already be gone, hence the check on each handle.
    for (const auto& [name, line] : lines)
        if (engine::SceneObject* object = line.Get()) engine::Runtime::Current().Destroy(*object);
    lines.clear();
}

void PagedRoomList::ShowPage() {
    DropLines();
    // Clamped before page is used as an offset: on page 2 with 17 rooms, losing one leaves two
    // pages, so page 1 is shown.
    page = std::min(page, PageCount() - 1);
    if (lineTemplate) {
        auto room = rooms.begin();
        // Page 1 starts at the ninth room by name. The limit keeps the iterator from passing the
        // end.
        std::advance(room, std::min<std::size_t>(rooms.size(), static_cast<std::size_t>(page * kRoomsPerPage)));
        for (int row = 0; row < kRoomsPerPage && room != rooms.end(); ++row, ++room) {
            RoomListEntry& line = lineTemplate(Object(), row);
            line.Initialize(room->second.name, room->second.playerCount, room->second.maxPlayers);
            lines[room->first] = engine::Handle<engine::SceneObject>(&line.Object());
        }
    }
    const int pages = PageCount();
    if (engine::SceneObject* bar = pageBar.Get()) bar->SetActive(pages > 1);
    if (engine::TextLabel* label = pageText.Get())
        label->text = "PAGE " + std::to_string(page + 1) + " / " + std::to_string(pages);
    if (engine::Button* button = previousButton.Get()) button->interactable = page > 0;
    if (engine::Button* button = nextButton.Get()) button->interactable = page + 1 < pages;
}

}  // namespace game
