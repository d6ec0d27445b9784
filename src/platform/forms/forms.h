// The form toolkit the window is written against. Controls are plain C++ objects that hold their
// own properties, so that the window's logic runs and is tested without any display; a backend
// realises them as real widgets when the form is shown and keeps them in step afterwards.
//
//   TStrings  an ordered list of text lines (a memo's lines, a list box's items): Add, Clear, Count, []
//   TMemo     a multi-line text box whose text is its Lines
//   TForm     a top-level window
#pragma once

#include <functional>
#include <string>
#include <vector>

class TObject {
 public:
  virtual ~TObject() = default;
};

// Lines of UTF-8 text. A listener (the backend) hears of every change.
class TStrings {
 public:
  enum class Change { Added, Cleared };

  void Add(const std::string& line);
  void Clear();
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int index) const { return lines_.at(static_cast<std::size_t>(index)); }
  const std::vector<std::string>& Lines() const { return lines_; }

  std::function<void(Change)> OnChange;

 private:
  std::vector<std::string> lines_;
};

// A component is destroyed with its owner.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* const Owner;

 private:
  std::vector<TComponent*> owned_;
};

class TMemo : public TComponent {
 public:
  explicit TMemo(TComponent* owner) : TComponent(owner) {}
  TStrings Lines;
};

class TForm : public TComponent {
 public:
  explicit TForm(TComponent* owner) : TComponent(owner) {}
};
