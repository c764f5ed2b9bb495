set WORDS {"alpha " "bravo " "charlie " "delta " "echo " "foxtrot " "golf " "hotel "
           "india " "juliett " "kilo " "lima " "mike " "november " "oscar " "papa "}

proc makeText {size} {
    global WORDS
    set seed 42
    set text ""
    while {[string length $text] < $size} {
        set seed [expr {($seed * 1103515245 + 12345) % 2147483648}]
        append text [lindex $WORDS [expr {($seed / 65536) % 16}]]
    }
    return $text
}

# Each token takes the longest match (at most 18 bytes, leaving the last
# input byte for the token's next byte) that starts in the 4096 bytes before
# p; among equally long matches the oldest start wins. Growing the prefix one
# byte at a time and finding its oldest start in the window gives the same
# token as comparing every start.
proc lz77Compress {data} {
    set n [string length $data]
    set tokens {}
    set p 0
    while {$p < $n} {
        set low [expr {max(0, $p - 4096)}]
        set limit [expr {min(18, $n - 1 - $p)}]
        set window [string range $data $low [expr {$p + $limit - 1}]]
        set best 0
        set bestAt 0
        set length 1
        set at 0
        while {$length <= $limit} {
            set at [string first [string range $data $p [expr {$p + $length - 1}]] $window $at]
            if {$at < 0 || $low + $at >= $p} {
                break
            }
            set best $length
            set bestAt $at
            incr length
        }
        if {$best > 0} {
            set next [scan [string index $data [expr {$p + $best}]] %c]
            lappend tokens [binary format iic [expr {$p - $low - $bestAt}] $best $next]
        } else {
            lappend tokens [binary format iic 0 0 [scan [string index $data $p] %c]]
        }
        incr p [expr {$best + 1}]
    }
    return [binary format w [llength $tokens]][join $tokens ""]
}

proc lz77Decompress {stream} {
    binary scan $stream w count
    # The output grows as a list of characters: indexing a list is cheap,
    # while indexing a string that is being appended to is not.
    set out {}
    set pos 8
    for {set t 0} {$t < $count} {incr t} {
        binary scan $stream @${pos}iicu offset length next
        set start [expr {[llength $out] - $offset}]
        for {set i $start} {$i < $start + $length} {incr i} {
            lappend out [lindex $out $i]
        }
        lappend out [format %c $next]
        incr pos 9
    }
    return [join $out ""]
}

set text [makeText 100000]
for {set round 0} {$round < 50} {incr round} {
    set encoded [binary encode base64 $text]
    set decoded [binary decode base64 $encoded]
}
for {set round 0} {$round < 6} {incr round} {
    set packed [lz77Compress $text]
    set unpacked [lz77Decompress $packed]
}
puts [string length $text]
puts [string length $encoded]
puts [expr {$decoded eq $text}]
puts [string length $packed]
puts [expr {$unpacked eq $text}]
