proc clamp {value low high} {
    if {$value < $low} {
        return $low
    }
    if {$value > $high} {
        return $high
    }
    return $value
}

proc mix {a b t} {
    return [expr {($a * (100 - $t) + $b * $t) / 100}]
}

proc main {} {
    set acc 0
    for {set i 0} {$i < 8000000} {incr i} {
        incr acc [clamp [mix $i [expr {$i * 3}] 25] 1000 500000]
    }
    puts $acc
}
main
