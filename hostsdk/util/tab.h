// Host SDK, utility library: the host's growable array routine and the small table
// built on it. Elements are moved as bytes, so only trivially copyable types belong here.
#pragma once

// Inserts `num` elements of `elSize` bytes from `el` at index `at` (clamped into
// 0 ... count) of the array *data with *count elements and room for *capacity; when
// the room is short it grows by at least `reserve` elements. Returns the index the
// elements landed at, or -1 when memory ran out (the array is then unchanged).
int TBInsertAt(void** data, int* count, int* capacity, int at, int num, const void* el, int elSize, int reserve);

template <class T>
class Tab {
public:
    Tab() = default;
    Tab(const Tab&) = delete;
    Tab& operator=(const Tab&) = delete;
    ~Tab();
    int Count() const { return count_; }
    T& operator[](int i) { return data_[i]; }
    const T& operator[](int i) const { return data_[i]; }
    int Insert(int at, int num, const T* el, int reserve) {
        void* p = data_;
        const int r = TBInsertAt(&p, &count_, &capacity_, at, num, el, static_cast<int>(sizeof(T)), reserve);
        data_ = static_cast<T*>(p);
        return r;
    }
    int Append(int num, const T* el, int reserve) { return Insert(count_, num, el, reserve); }

private:
    T* data_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};

void TBFree(void* data);

template <class T>
Tab<T>::~Tab() {
    TBFree(data_);
}
