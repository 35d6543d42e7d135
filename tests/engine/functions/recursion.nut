// Recursion and tail calls: a tail call replaces the frame.
function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) }
print(fib(20) + "\n")          // expect: 6765
function count(n, acc) {
  if (n == 0) return acc
  return count(n - 1, acc + 1)
}
print(count(1000000, 0) + "\n") // expect: 1000000
function even(n) { if (n == 0) return true; return odd(n - 1) }
function odd(n) { if (n == 0) return false; return even(n - 1) }
print(even(100001) + "\n")     // expect: false
function depth(n) { return n == 0 ? 0 : 1 + depth(n - 1) }
print(depth(2000) + "\n")      // expect: 2000
