#pragma once

#include <functional>
#include <utility>
#include <vector>

// A callback list of an SDK. Subscribers are called in the order they subscribed; the id returned by
// Subscribe removes one again (a subscriber that dies before the SDK must unsubscribe).
template <typename... Args>
class SdkEvent {
public:
    using Handler = std::function<void(Args...)>;

    int Subscribe(Handler handler) {
        const int id = nextId_++;
        handlers_.push_back({id, std::move(handler)});
        return id;
    }
    void Unsubscribe(int id) {
        std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
    }
    std::size_t Count() const { return handlers_.size(); }

    // A handler may subscribe or unsubscribe while it runs: the call goes to the handlers of the moment.
    template <typename... CallArgs>
    void Invoke(CallArgs&&... args) const {
        const std::vector<Entry> snapshot = handlers_;
        for (const Entry& e : snapshot)
            e.handler(args...);
    }

private:
    struct Entry {
        int id;
        Handler handler;
    };
    std::vector<Entry> handlers_;
    int nextId_ = 1;
};
