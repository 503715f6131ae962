#pragma once

#include <exception>
#include <string>

// Base of the program's exception family. Every member carries the text that is shown to the user
// when the exception leaves a command.
class CException : public std::exception {
  public:
    ~CException() override;
    virtual std::string GetErrorMessage() const = 0;
    const char* what() const noexcept override;

  private:
    mutable std::string m_whatText;
};
